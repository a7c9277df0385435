#include "library/ui/frm_musicmanage.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "library/EventPump.h"
#include "library/HtmlExport.h"
#include "library/MusicInfo.h"
#include "library/Rename.h"
#include "library/Search.h"
#include "library/SongList.h"
#include "library/ui/InfoLabel.h"
#include "library/ui/Preview.h"
#include "platform/ui/QtDialogs.h"
#include "platform/AppFolder.h"
#include "platform/Format.h"

namespace vemo::library {

namespace {

using platform::twipsRect;
using platform::twipsToPixels;

// The window's layout in twips.
constexpr int kClientWidth = 7065;
constexpr int kClientHeight = 9225;

const QString kFontFallback = QStringLiteral("Noto Sans CJK JP");

QFont windowFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), kFontFallback});
    f.setPointSize(9);
    return f;
}

QFont fixedPitchFont()
{
    QFont f;
    f.setFamilies({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("Noto Sans Mono CJK JP"), kFontFallback});
    f.setStyleHint(QFont::Monospace);
    f.setPixelSize(12);  // 9 points at 96 dots per inch
    return f;
}

// Labels break lines at LF; the window keeps its texts with CR LF.
QString forDisplay(const QString& text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace

frm_musicmanage::frm_musicmanage(LibraryContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), context_(std::move(context))
{
    setObjectName(QStringLiteral("frm_musicmanage"));
    setWindowTitle(QStringLiteral("楽曲管理"));
    setFont(windowFont());
    if (!context_.dialogs)
        ownDialogs_ = std::make_shared<platform::QtDialogs>(this, platform::QtDialogs::Style{.crLfLineEnds = true});
    buildControls();

    // Window opens: "DB構築" only when startMode is exactly "1"; the setlist copy is read once.
    cmd_run->setEnabled(context_.setting.text(platform::SettingEntry::startMode) == QStringLiteral("1"));
    (void)setlist_.load(appFolder());  // an unreadable file is reported when a song is added

    tmr_fileload->start();
}

frm_musicmanage::~frm_musicmanage() = default;

void frm_musicmanage::buildControls()
{
    setFixedSize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight));

    frame_allfile = named(new QGroupBox(QStringLiteral("保存済み楽曲一覧"), this), "frame_allfile");
    frame_allfile->setGeometry(twipsRect(120, 120, 6855, 9015));

    songModel_ = new QStringListModel(this);
    searchModel_ = new QStringListModel(this);
    auto makeList = [this](QStringListModel* model, const char* name) {
        auto* list = named(new QListView(frame_allfile), name);
        list->setGeometry(twipsRect(120, 360, 6615, 5910));
        list->setFont(fixedPitchFont());
        list->setModel(model);
        list->setUniformItemSizes(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setContextMenuPolicy(Qt::NoContextMenu);
        list->viewport()->installEventFilter(this);
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, list] { showSongInfo(list); });
        connect(list, &QListView::doubleClicked, this, [this, list](const QModelIndex& index) {
            if (!idle() || !index.isValid())
                return;
            const QStringList& entries = list == lst_allfile ? songList_ : searchResults_;
            if (index.row() < entries.size())
                preview(entryNumber(entries.at(index.row())));
        });
        return list;
    };
    lst_allfile = makeList(songModel_, "lst_allfile");
    lst_allfile_search = makeList(searchModel_, "lst_allfile_search");
    lst_allfile_search->hide();

    lbl_musicinfo = named(new InfoLabel(frame_allfile), "lbl_musicinfo");
    lbl_musicinfo->move(twipsToPixels(120), twipsToPixels(6360));
    lbl_musicinfo->setFont(fixedPitchFont());
    lbl_musicinfo->setTextFormat(Qt::PlainText);

    cmd_reload = named(new QPushButton(QStringLiteral("更新"), frame_allfile), "cmd_reload");
    cmd_reload->setGeometry(twipsRect(240, 7560, 1575, 615));
    cmd_dbput = named(new QPushButton(QStringLiteral("DB出力"), frame_allfile), "cmd_dbput");
    cmd_dbput->setGeometry(twipsRect(1920, 7560, 1575, 615));
    cmd_run = named(new QPushButton(QStringLiteral("DB構築"), frame_allfile), "cmd_run");
    cmd_run->setGeometry(twipsRect(240, 8280, 1575, 615));
    cmd_run->setEnabled(false);
    connect(cmd_reload, &QPushButton::clicked, this, [this] { load_file(); });
    connect(cmd_dbput, &QPushButton::clicked, this, [this] { exportSongList(); });
    connect(cmd_run, &QPushButton::clicked, this, [this] { buildDatabase(); });

    Frame1 = named(new QGroupBox(QStringLiteral("曲名絞り込み"), frame_allfile), "Frame1");
    Frame1->setGeometry(twipsRect(3600, 7560, 3135, 1335));
    const char16_t* boxCaptions[3] = {u"曲名", u"タグ", u"注釈"};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(QString::fromUtf16(boxCaptions[i]), Frame1);
        box->setObjectName(QStringLiteral("chk_allfile_%1").arg(i));
        box->setGeometry(twipsRect(120 + 840 * i, 360, 735, 255));
        box->setChecked(true);
        chk_allfile[static_cast<size_t>(i)] = box;
    }
    txt_narrow = named(new QLineEdit(QString::fromUtf16(kSearchPlaceholder), Frame1), "txt_narrow");
    txt_narrow->setGeometry(twipsRect(120, 720, 2535, 405));
    txt_narrow->installEventFilter(this);
    cmd_search_close = named(new QPushButton(QStringLiteral("×"), Frame1), "cmd_search_close");
    cmd_search_close->setGeometry(twipsRect(2640, 720, 375, 375));
    connect(cmd_search_close, &QPushButton::clicked, this, [this] { closeSearch(); });

    frame_loading = named(new QFrame(frame_allfile), "frame_loading");
    frame_loading->setGeometry(twipsRect(600, 2160, 5655, 1695));
    frame_loading->setFrameShape(QFrame::Box);
    frame_loading->setAutoFillBackground(true);
    QPalette white = frame_loading->palette();
    white.setColor(QPalette::Window, Qt::white);
    frame_loading->setPalette(white);
    lbl_loading = named(new QLabel(frame_loading), "lbl_loading");
    lbl_loading->setGeometry(twipsRect(240, 240, 5295, 1335));
    lbl_loading->setTextFormat(Qt::PlainText);
    setLoadingText(QStringLiteral("Now Loading..."));
    frame_loading->hide();

    tmr_fileload = new QTimer(this);
    tmr_fileload->setObjectName(QStringLiteral("tmr_fileload"));
    tmr_fileload->setInterval(1);
    connect(tmr_fileload, &QTimer::timeout, this, [this] { onFileloadTick(); });

    m_RightClick = named(new QMenu(QStringLiteral("右クリックメニュー"), this), "m_RightClick");
    m_play = m_RightClick->addAction(QStringLiteral("再生(&P)"), this, [this] { previewSelected(); });
    m_rename = m_RightClick->addAction(QStringLiteral("ファイル名変更(&E)"), this, [this] { renameSelected(); });
    m_RightClick->addSeparator();
    m_addSetlist = m_RightClick->addAction(QStringLiteral("セトリに追加(&A)"), this, [this] { addSelectedToSetlist(); });
}

QString frm_musicmanage::appFolder() const
{
    return context_.appFolder.isEmpty() ? platform::appFolder() : context_.appFolder;
}

int frm_musicmanage::numberingMode() const { return context_.setting.numberingMode(); }

bool frm_musicmanage::smartStart() const { return context_.setting.startMode() == 1; }

platform::Dialogs& frm_musicmanage::dialogs() { return context_.dialogs ? *context_.dialogs : *ownDialogs_; }

QString frm_musicmanage::frameCaption() const { return frame_allfile->title(); }

QString frm_musicmanage::searchText() const { return placeholderShown_ ? QString() : txt_narrow->text(); }

void frm_musicmanage::setMusicInfo(const QString& text)
{
    musicInfo_ = text;
    lbl_musicinfo->setText(forDisplay(text));
    lbl_musicinfo->adjustSize();
}

void frm_musicmanage::setLoadingText(const QString& text)
{
    loadingText_ = text;
    lbl_loading->setText(forDisplay(text));
}

int frm_musicmanage::selectedRow(const QListView* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void frm_musicmanage::selectRow(QListView* list, int row)
{
    QItemSelectionModel* selection = list->selectionModel();
    if (row < 0 || row >= list->model()->rowCount()) {
        selection->clear();
        return;
    }
    const QModelIndex index = list->model()->index(row, 0);
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list->scrollTo(index);
}

void frm_musicmanage::showSongInfo(QListView* list)
{
    if (suppressInfo_ || work_ == Work::Scan || scanFailed_)
        return;
    const int row = selectedRow(list);
    const QStringList& entries = list == lst_allfile ? songList_ : searchResults_;
    if (row < 0 || row >= entries.size())
        return;
    setMusicInfo(songMusicInfo(catalogue_, appFolder(), entryNumber(entries.at(row))));
}

QListView* frm_musicmanage::shownList() const { return searchShown_ ? lst_allfile_search : lst_allfile; }

int frm_musicmanage::selectedNumber() const
{
    const QListView* list = shownList();
    const QStringList& entries = searchShown_ ? searchResults_ : songList_;
    const int row = selectedRow(list);
    return row >= 0 && row < entries.size() ? entryNumber(entries.at(row)) : 0;
}

void frm_musicmanage::setSongList(const QStringList& entries)
{
    songList_ = entries;
    songModel_->setStringList(entries);
}

void frm_musicmanage::setSearchResults(const QStringList& entries)
{
    searchResults_ = entries;
    searchModel_->setStringList(entries);
}

void frm_musicmanage::showSearchView(bool shown)
{
    searchShown_ = shown;
    lst_allfile->setVisible(!shown);
    lst_allfile_search->setVisible(shown);
}

bool frm_musicmanage::startWork(Work work)
{
    if (!idle())
        return false;
    work_ = work;
    m_rename->setEnabled(false);  // a rename rescans
    return true;
}

void frm_musicmanage::setIdle()
{
    work_ = Work::None;
    m_rename->setEnabled(!scanFailed_);
}

void frm_musicmanage::endWork()
{
    setIdle();
    if (closeRequested_)
        close();
}

// ---- scan -----------------------------------------------------------------------------------

void frm_musicmanage::onFileloadTick() { load_file(); }

void frm_musicmanage::load_file()
{
    if (!startWork(Work::Scan))
        return;
    frame_loading->show();
    frame_loading->raise();
    if (!isRenameReport(musicInfo_))
        setMusicInfo(blankMusicInfo());
    tmr_fileload->stop();
    cmd_reload->setEnabled(false);
    cmd_reload->setText(QStringLiteral("更新中"));
    cmd_dbput->setEnabled(false);
    cmd_run->setEnabled(false);
    lst_allfile_search->setEnabled(false);  // it reads the catalogue being rebuilt
    setSongList({});
    searchIndex_.clear();

    catalogue::ScanProgress progress;
    progress.collecting = [this](int count) {
        setLoadingText(QStringLiteral("Now Loading...\r\n(1/2) ") + QString::number(count) + QStringLiteral("counts"));
        QCoreApplication::processEvents();
    };
    progress.numbering = [this](const QString& percent) {
        setLoadingText(QStringLiteral("Now Loading...\r\n(2/2) ") + percent + u'%');
        QCoreApplication::processEvents();
    };
    progress.stopRequested = [this] { return closeRequested_; };
    progress.intervalMs = context_.eventIntervalMs;

    catalogue::ScanFailure failure = catalogue::ScanFailure::None;
    const Status scanned = catalogue::load_file(catalogue_, appFolder(), numberingMode(), progress, &failure);
    if (!scanned) {
        work_ = Work::None;
        if (failure != catalogue::ScanFailure::Stopped)
            dialogs().showError(scanned.message());
        if (failure == catalogue::ScanFailure::NumberRange || failure == catalogue::ScanFailure::Stopped
            || closeRequested_) {
            closing_ = true;
            close();
        } else {
            scanFailed_ = true;  // stays loading: only closing the window remains
        }
        setIdle();
        Q_EMIT scanFinished(false);
        return;
    }

    frame_loading->hide();
    setSongList(buildSongList(catalogue_));
    searchIndex_.build(songList_, catalogue_);
    frame_allfile->setTitle(songListCaption(songList_.size()));
    cmd_reload->setText(QStringLiteral("更新"));
    cmd_reload->setEnabled(true);
    cmd_dbput->setEnabled(true);
    cmd_run->setEnabled(smartStart());
    lst_allfile_search->setEnabled(true);
    Q_EMIT scanFinished(true);
    endWork();
}

// ---- search ---------------------------------------------------------------------------------

void frm_musicmanage::search_keyword()
{
    if (!startWork(Work::Search))
        return;
    const QString text = searchText();
    const SearchFields fields{chk_allfile[0]->isChecked(), chk_allfile[1]->isChecked(), chk_allfile[2]->isChecked()};
    const int remembered = selectedRow(lst_allfile);
    showSearchView(true);
    setSearchResults({});
    // Nothing may rebuild the song list while the loop lets events in.
    cmd_reload->setEnabled(false);
    cmd_dbput->setEnabled(false);
    cmd_run->setEnabled(false);

    EventPump pump(context_.eventIntervalMs);
    const SearchResult result = searchSongList(songList_, searchIndex_, text, fields, [&](int percent, int hits) {
        frame_allfile->setTitle(searchProgressCaption(text, hits, percent));
        pump.maybeRun();
    });
    setSearchResults(result.entries);
    frame_allfile->setTitle(searchCaption(text, result.hits));

    suppressInfo_ = true;
    selectRow(lst_allfile, 0);
    selectRow(lst_allfile, remembered);
    suppressInfo_ = false;
    setMusicInfo(blankMusicInfo());
    endWork();
}

void frm_musicmanage::closeSearch()
{
    if (!idle())
        return;
    showSearchView(false);
    cmd_reload->setEnabled(true);
    cmd_dbput->setEnabled(true);
    frame_allfile->setTitle(songListCaption(songList_.size()));
    if (selectedRow(lst_allfile) >= 0) {
        showSongInfo(lst_allfile);
    } else {
        setMusicInfo(shortBlankMusicInfo());
    }
}

// ---- HTML song list -------------------------------------------------------------------------

void frm_musicmanage::exportSongList()
{
    if (!startWork(Work::Export))
        return;
    cmd_reload->setEnabled(false);
    cmd_dbput->setEnabled(false);
    cmd_run->setEnabled(false);

    EventPump pump(context_.eventIntervalMs);
    const Status written =
        exportSongListPage(appFolder(), songList_, catalogue_, numberingMode(), [&pump] { pump.maybeRun(); });

    // The list ends with its last entry selected and the label blank.
    suppressInfo_ = true;
    selectRow(lst_allfile, songList_.size() - 1);
    suppressInfo_ = false;
    setMusicInfo(blankMusicInfo());
    cmd_reload->setEnabled(true);
    cmd_dbput->setEnabled(true);
    cmd_run->setEnabled(smartStart());
    setIdle();
    if (!written)
        dialogs().showError(written.message());
    endWork();
}

// ---- catalogue database ---------------------------------------------------------------------

void frm_musicmanage::buildDatabase()
{
    if (!idle())
        return;
    const QString title = windowTitle();
    if (!dialogs().askYesNo(QStringLiteral("DB構築"),
                            QStringLiteral("DB構築を行います\r\n※この処理には数分かかる場合があります"),
                            platform::MessageIcon::Question, platform::Preselect::Platform))
        return;
    if (!startWork(Work::Build))
        return;
    const bool reloadWas = cmd_reload->isEnabled();
    const bool dbputWas = cmd_dbput->isEnabled();
    const bool runWas = cmd_run->isEnabled();
    cmd_reload->setEnabled(false);
    cmd_dbput->setEnabled(false);
    cmd_run->setEnabled(false);

    setWindowTitle(QStringLiteral("DB構築...0%"));
    const qsizetype n = songList_.size();
    QStringList lines;
    lines.reserve(n + 1);
    lines.append(catalogue::catalogueDatabaseHeader(static_cast<int>(n)));
    EventPump pump(context_.eventIntervalMs);
    qsizetype lastPercent = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype percent = (i + 1) * 100 / n;
        if (percent != lastPercent) {
            lastPercent = percent;
            setWindowTitle(QStringLiteral("DB構築...") + QString::number(percent) + u'%');
        }
        pump.maybeRun();
        lines.append(catalogue::catalogueDatabaseLine(catalogue_, entryNumber(songList_.at(i))));
    }
    const Status written = catalogue::writeCatalogueDatabaseLines(lines, appFolder());
    setWindowTitle(title);

    suppressInfo_ = true;
    selectRow(lst_allfile, 0);
    selectRow(lst_allfile, -1);
    suppressInfo_ = false;
    setMusicInfo(shortBlankMusicInfo());
    cmd_reload->setEnabled(reloadWas);
    cmd_dbput->setEnabled(dbputWas);
    cmd_run->setEnabled(runWas);
    setIdle();
    if (!written)
        dialogs().showError(written.message());
    endWork();
}

// ---- pop-up menu ----------------------------------------------------------------------------

void frm_musicmanage::preview(int number)
{
    if (!catalogue_.occupied(number))
        return;
    const QString title = u'[' + platform::sixDigits(number) + QStringLiteral("] ")
        + shownSongPath(catalogue_.folder(number), catalogue_.fileName(number));
    const QString path = catalogue_.path(appFolder(), number);
    if (context_.preview)
        context_.preview(title, path);
    else
        openPreview(this, title, path);
}

void frm_musicmanage::previewSelected()
{
    if (const int number = selectedNumber())
        preview(number);
}

void frm_musicmanage::renameSelected()
{
    if (!idle())
        return;
    const int number = selectedNumber();
    if (!catalogue_.occupied(number))
        return;
    const bool fromSearch = searchShown_;
    const RenameRequest request = renameRequest(catalogue_, appFolder(), number);
    const QString answer = dialogs().askText(QString::fromUtf16(kRenameTitle), request.prompt, request.base);
    const RenameOutcome outcome = renameSongFile(request, answer);
    switch (outcome.kind) {
    case RenameOutcome::Unchanged:
        return;
    case RenameOutcome::Refused:
    case RenameOutcome::Failed:
        dialogs().showError(outcome.text);
        return;
    case RenameOutcome::Renamed:
        break;
    }
    setMusicInfo(outcome.text);
    load_file();
    if (fromSearch && !closing_ && !scanFailed_)
        search_keyword();
}

void frm_musicmanage::addSelectedToSetlist()
{
    const int number = selectedNumber();
    if (!catalogue_.occupied(number) || work_ == Work::Scan || scanFailed_)
        return;
    const Status added = setlist_.add(number, catalogue_.title(number));
    if (!added)
        dialogs().showError(added.message());
}

// ---- events ---------------------------------------------------------------------------------

void frm_musicmanage::closeEvent(QCloseEvent* event)
{
    if (work_ != Work::None) {
        // The running work ends first (a scan stops at its next report), then the window closes.
        closeRequested_ = true;
        event->ignore();
        return;
    }
    closing_ = true;
    QWidget::closeEvent(event);
}

bool frm_musicmanage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txt_narrow) {
        switch (event->type()) {
        case QEvent::FocusIn:
            if (txt_narrow->text() == QStringView(kSearchPlaceholder))
                txt_narrow->clear();
            placeholderShown_ = false;
            break;
        case QEvent::FocusOut:
            if (txt_narrow->text().isEmpty()) {
                txt_narrow->setText(QString::fromUtf16(kSearchPlaceholder));
                placeholderShown_ = true;
            }
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                search_keyword();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }

    const bool onSongList = watched == lst_allfile->viewport();
    const bool onResults = watched == lst_allfile_search->viewport();
    if (onSongList || onResults) {
        // The right button never changes the selection; it opens the menu for the entry already
        // selected, and nothing when none is.
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
            || type == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::RightButton)
                return QWidget::eventFilter(watched, event);
            QListView* list = onSongList ? lst_allfile : lst_allfile_search;
            if (type == QEvent::MouseButtonPress && selectedRow(list) >= 0 && !scanFailed_)
                m_RightClick->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vemo::library
