/*
 * Builds the library manager's window and passes the operator's clicks and keys, and its timers'
 * ticks, to manager_, which holds the state and runs the scan, search, export and database jobs.
 * The way back is by calls on the window: showState copies the manager's state onto the controls,
 * jobEnding sets the selection, and scanEnded, exportEnded and buildEnded report how a job ended.
 * searchAfterScan_, rowBeforeSearch_ and placeholderShown_ carry what the window must remember
 * from one event to the next.
 */
#include "library/ui/frm_musicmanage.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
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
#include <QTimer>
#include <utility>

#include "library/MusicInfo.h"
#include "library/ui/InfoLabel.h"
#include "library/ui/Preview.h"
#include "platform/ui/QtDialogs.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/WidgetNames.h"

namespace vemo::library {

namespace {

using platform::named;
using platform::twipsRect;
using platform::twipsToPixels;

// The window's layout in twips.
constexpr int kClientWidth = 7065;
constexpr int kClientHeight = 9225;

QFont windowFont() { return platform::japaneseFont(platform::kFontMsPGothic, 9); }

QFont fixedPitchFont() { return platform::fixedPitchJapaneseFont(12); }  // 9 points at 96 dots per inch

// Labels break lines at LF; the window keeps its texts with CR LF.
QString forDisplay(const QString& text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

frm_musicmanage::frm_musicmanage(LibraryContext context, QWidget* parent)
    : QWidget(parent, Qt::Window), manager_(*this, std::move(context))
{
    setObjectName(QStringLiteral("frm_musicmanage"));
    setFont(windowFont());
    // Made only when the context brings no dialogs; dialogs() relies on one of the two being
    // there.
    if (!manager_.context().dialogs)
        ownDialogs_ = std::make_shared<platform::QtDialogs>(this, platform::QtDialogs::Style{.crLfLineEnds = true});
    // showState writes to nearly every control, so they must all exist before it runs, and the
    // timer started after it is created in here too.
    buildControls();
    showState(manager_.shown());
    // The first scan begins from the event loop, after the constructor has returned.
    tmr_fileload->start();
}

frm_musicmanage::~frm_musicmanage() = default;

void frm_musicmanage::buildControls()
{
    setFixedSize(twipsToPixels(kClientWidth), twipsToPixels(kClientHeight));

    frame_allfile = named(new QGroupBox(QStringLiteral("保存済み楽曲一覧"), this), "frame_allfile");
    frame_allfile->setGeometry(twipsRect(120, 120, 6855, 9015));

    // Both lists get the same place and the same behaviour; showState decides which of them is
    // visible.
    auto makeList = [this](SongListModel* model, const char* name) {
        auto* list = named(new QListView(frame_allfile), name);
        list->setGeometry(twipsRect(120, 360, 6615, 5910));
        list->setFont(fixedPitchFont());
        list->setModel(model);
        // Every row is one line of the same font, so the view need not measure each row of a long
        // list.
        list->setUniformItemSizes(true);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setContextMenuPolicy(Qt::NoContextMenu);
        // Mouse events go to the viewport rather than to the list itself, so eventFilter has to
        // watch it there.
        list->viewport()->installEventFilter(this);
        // setModel gives the view its selection model, so this connection must come after it.
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this, list] { showSongInfo(list); });
        connect(list, &QListView::doubleClicked, this, [this](const QModelIndex& index) {
            // A double click during a running job does nothing.
            if (manager_.idle() && index.isValid())
                preview(index.data(SongListModel::NumberRole).toInt());
        });
        return list;
    };
    lst_allfile = makeList(&manager_.songList(), "lst_allfile");
    lst_allfile_search = makeList(&manager_.searchResults(), "lst_allfile_search");
    lst_allfile_search->hide();

    lbl_musicinfo = named(new InfoLabel(frame_allfile), "lbl_musicinfo");
    lbl_musicinfo->move(twipsToPixels(120), twipsToPixels(6360));
    lbl_musicinfo->setFont(fixedPitchFont());
    // A title that happens to hold markup characters is shown as typed, not read as rich text.
    lbl_musicinfo->setTextFormat(Qt::PlainText);

    cmd_reload = named(new QPushButton(QStringLiteral("更新"), frame_allfile), "cmd_reload");
    cmd_reload->setGeometry(twipsRect(240, 7560, 1575, 615));
    cmd_dbput = named(new QPushButton(QStringLiteral("DB出力"), frame_allfile), "cmd_dbput");
    cmd_dbput->setGeometry(twipsRect(1920, 7560, 1575, 615));
    cmd_run = named(new QPushButton(QStringLiteral("DB構築"), frame_allfile), "cmd_run");
    cmd_run->setGeometry(twipsRect(240, 8280, 1575, 615));
    connect(cmd_reload, &QPushButton::clicked, this, [this] { load_file(); });
    connect(cmd_dbput, &QPushButton::clicked, this, [this] { exportSongList(); });
    connect(cmd_run, &QPushButton::clicked, this, [this] { buildDatabase(); });
    cmd_analysis_cancel = named(new QPushButton(QStringLiteral("測定中止"), frame_allfile), "cmd_analysis_cancel");
    cmd_analysis_cancel->setGeometry(twipsRect(1920, 8280, 1575, 615));
    cmd_analysis_cancel->hide();
    connect(cmd_analysis_cancel, &QPushButton::clicked, this, [this] { manager_.cancelAnalysis(); });
    tmr_analysis = new QTimer(this);
    tmr_analysis->setObjectName(QStringLiteral("tmr_analysis"));
    // Four polls a second while the analysis runs; showState starts and stops the timer.
    tmr_analysis->setInterval(250);
    connect(tmr_analysis, &QTimer::timeout, this, [this] { onAnalysisTick(); });

    Frame1 = named(new QGroupBox(QStringLiteral("曲名絞り込み"), frame_allfile), "Frame1");
    Frame1->setGeometry(twipsRect(3600, 7560, 3135, 1335));
    const char16_t* boxCaptions[3] = {u"曲名", u"タグ", u"注釈"};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(QString::fromUtf16(boxCaptions[i]), Frame1);
        box->setObjectName(QStringLiteral("chk_allfile_%1").arg(i));
        // The boxes stand 840 twips apart, at 120, 960 and 1800.
        box->setGeometry(twipsRect(120 + 840 * i, 360, 735, 255));
        box->setChecked(true);
        // The index carries meaning: searchFields reads 0 as title, 1 as tag and 2 as detail.
        chk_allfile[static_cast<size_t>(i)] = box;
    }
    txt_narrow = named(new QLineEdit(QString::fromUtf16(kSearchPlaceholder), Frame1), "txt_narrow");
    txt_narrow->setGeometry(twipsRect(120, 720, 2535, 405));
    // The filter handles the placeholder text and the Enter key for this field.
    txt_narrow->installEventFilter(this);
    cmd_search_close = named(new QPushButton(QStringLiteral("×"), Frame1), "cmd_search_close");
    cmd_search_close->setGeometry(twipsRect(2640, 720, 375, 375));
    connect(cmd_search_close, &QPushButton::clicked, this, [this] { closeSearch(); });

    frame_loading = named(new QFrame(frame_allfile), "frame_loading");
    frame_loading->setGeometry(twipsRect(600, 2160, 5655, 1695));
    frame_loading->setFrameShape(QFrame::Box);
    // A child widget paints no background by default, and the list behind would show through the
    // notice.
    frame_loading->setAutoFillBackground(true);
    QPalette white = frame_loading->palette();
    white.setColor(QPalette::Window, Qt::white);
    frame_loading->setPalette(white);
    lbl_loading = named(new QLabel(frame_loading), "lbl_loading");
    lbl_loading->setGeometry(twipsRect(240, 240, 5295, 1335));
    lbl_loading->setTextFormat(Qt::PlainText);
    frame_loading->hide();

    tmr_fileload = new QTimer(this);
    tmr_fileload->setObjectName(QStringLiteral("tmr_fileload"));
    // The timer repeats; load_file stops it at the first tick.
    tmr_fileload->setInterval(1);
    connect(tmr_fileload, &QTimer::timeout, this, [this] { onFileloadTick(); });

    // The menu is opened from eventFilter alone, so its actions work on the row that was selected
    // then.
    m_RightClick = named(new QMenu(QStringLiteral("右クリックメニュー"), this), "m_RightClick");
    m_play = m_RightClick->addAction(QStringLiteral("再生(&P)"), this, [this] { previewSelected(); });
    m_rename = m_RightClick->addAction(QStringLiteral("ファイル名変更(&E)"), this, [this] { renameSelected(); });
    m_RightClick->addSeparator();
    m_addSetlist = m_RightClick->addAction(QStringLiteral("セトリに追加(&A)"), this, [this] { addSelectedToSetlist(); });
}

// Dialogs given in the context take precedence over the window's own.
platform::Dialogs& frm_musicmanage::dialogs()
{
    return manager_.context().dialogs ? *manager_.context().dialogs : *ownDialogs_;
}

QString frm_musicmanage::frameCaption() const { return frame_allfile->title(); }

// While the placeholder stands in the field the search text is empty. The flag decides, not the
// wording, so the same words typed by the operator still count as a search.
QString frm_musicmanage::searchText() const { return placeholderShown_ ? QString() : txt_narrow->text(); }

QStringList frm_musicmanage::songList() const
{
    QStringList texts;
    for (int row = 0; row < manager_.songList().rowCount(); ++row)
        texts.append(manager_.songList().text(row));
    return texts;
}

QStringList frm_musicmanage::searchResults() const
{
    QStringList texts;
    for (int row = 0; row < manager_.searchResults().rowCount(); ++row)
        texts.append(manager_.searchResults().text(row));
    return texts;
}

// Only a failure is reported; a good export ends without a message.
void frm_musicmanage::exportEnded(const Status& written)
{
    if (!written)
        dialogs().showError(written.message());
}

void frm_musicmanage::buildEnded(const Status& written)
{
    if (!written)
        dialogs().showError(written.message());
}

// The one place where the manager's state reaches the controls. It sets them all from the given
// state on each call, so it can be called at any time and repeated without harm.
void frm_musicmanage::showState(const LibraryManager::Shown& shown)
{
    const LibraryManager::Controls& c = shown.controls;
    cmd_reload->setEnabled(c.reload);
    cmd_reload->setText(c.reloading ? QStringLiteral("更新中") : QStringLiteral("更新"));
    cmd_dbput->setEnabled(c.exportList);
    cmd_run->setEnabled(c.buildDb);
    // While the media analysis runs, its cancel button tells how far it is.
    cmd_analysis_cancel->setVisible(shown.analysisRunning);
    cmd_analysis_cancel->setText(QStringLiteral("測定中止 ") + shown.analysisProgress);
    // Started only when idle: starting a running timer again would restart its interval, and
    // frequent state changes could then keep putting off the tick.
    if (shown.analysisRunning && !tmr_analysis->isActive())
        tmr_analysis->start();
    else if (!shown.analysisRunning)
        tmr_analysis->stop();
    m_rename->setEnabled(c.rename);
    lst_allfile_search->setEnabled(c.resultsList);
    lst_allfile->setVisible(!c.searchShown);
    lst_allfile_search->setVisible(c.searchShown);
    // isHidden tells whether the frame itself was hidden. isVisible would also be false while the
    // window is not yet on screen, and the frame would be shown and raised on every call until
    // then.
    if (c.loading && frame_loading->isHidden()) {
        frame_loading->show();
        frame_loading->raise();
    } else if (!c.loading) {
        frame_loading->hide();
    }
    lbl_loading->setText(forDisplay(shown.loadingText));
    frame_allfile->setTitle(shown.caption);
    setWindowTitle(shown.windowTitle);
    const QString info = forDisplay(shown.musicInfo);
    // An unchanged text is left alone, which saves the label a new size and a repaint on each
    // progress step.
    if (lbl_musicinfo->text() != info) {
        lbl_musicinfo->setText(info);
        lbl_musicinfo->adjustSize();
    }
    // Sent last, so a receiver finds the controls already up to date.
    Q_EMIT stateShown();
}

// Goes by the selection, not the current index, since a row can be current without being selected.
// -1 means none.
int frm_musicmanage::selectedRow(const QListView* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedIndexes();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// A row outside the list, -1 included, clears the selection and the current index. Otherwise the
// row becomes the only one selected and is scrolled into view.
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

SongListModel& frm_musicmanage::modelOf(const QListView* list)
{
    return list == lst_allfile ? manager_.songList() : manager_.searchResults();
}

void frm_musicmanage::showSongInfo(QListView* list)
{
    // The manager shows nothing while a job runs or after a failed scan.
    const int row = selectedRow(list);
    // A cleared selection also arrives here, with row -1, and leaves the label as it is.
    if (row >= 0 && row < modelOf(list).rowCount())
        manager_.showSong(modelOf(list).number(row));
}

QListView* frm_musicmanage::shownList() const { return manager_.searchShown() ? lst_allfile_search : lst_allfile; }

// Gives 0 when nothing is selected, because the model answers 0 for row -1.
int frm_musicmanage::selectedNumber()
{
    QListView* list = shownList();
    return modelOf(list).number(selectedRow(list));
}

// ---- long work ------------------------------------------------------------------------------

void frm_musicmanage::onFileloadTick() { load_file(); }

void frm_musicmanage::load_file()
{
    // The start-up timer, the reload button and a rename all come through here. Without the stop
    // the timer would ask for a new scan at every tick.
    tmr_fileload->stop();
    manager_.scan();
}

void frm_musicmanage::scanEnded(const LibraryManager::ScanResult& result)
{
    // Taken and reset before the result is looked at, so that a failed scan does not leave the
    // wish for a search to some later, unrelated scan.
    const bool searchAgain = std::exchange(searchAfterScan_, false);
    if (result.end == LibraryManager::ScanEnd::Listed) {
        Q_EMIT scanFinished(true);
        if (searchAgain)
            search_keyword();
        return;
    }
    // The message comes before the window closes, while the window can still be its parent.
    if (!result.error.isEmpty())
        dialogs().showError(result.error);
    if (result.end == LibraryManager::ScanEnd::Closing)
        close();
    Q_EMIT scanFinished(false);
}

SearchFields frm_musicmanage::searchFields() const
{
    return {chk_allfile[0]->isChecked(), chk_allfile[1]->isChecked(), chk_allfile[2]->isChecked()};
}

void frm_musicmanage::search_keyword()
{
    // Read before the search starts, since jobEnding selects this row again at the end. It is
    // stored only if the manager took the search, so a refused request does not overwrite the row
    // kept for one still running.
    const int remembered = selectedRow(lst_allfile);
    if (manager_.search(searchText(), searchFields()))
        rowBeforeSearch_ = remembered;
}

void frm_musicmanage::closeSearch()
{
    if (!manager_.idle())
        return;
    // Hands over the song selected in the full list, or 0 for none, as that list is the one shown
    // again.
    manager_.closeSearch(manager_.songList().number(selectedRow(lst_allfile)));
}

void frm_musicmanage::exportSongList() { manager_.exportSongList(); }

void frm_musicmanage::buildDatabase()
{
    // Tested before the question, so that the operator is not asked about a build that cannot
    // start.
    if (!manager_.idle())
        return;
    if (!dialogs().askYesNo(QStringLiteral("DB構築"),
                            QStringLiteral("DB構築を行います\r\n※この処理には数分かかる場合があります"),
                            platform::MessageIcon::Question, platform::Preselect::Platform))
        return;
    manager_.buildDatabase();
}

// While the job still counts as running the label does not follow these selections.
void frm_musicmanage::jobEnding(LibraryManager::Work work)
{
    switch (work) {
    case LibraryManager::Work::Search:
        // Row 0 first brings the list back to its top; the second call then settles the selection.
        // If no row was selected before the search it is -1, and the list stays at the top with
        // nothing selected.
        selectRow(lst_allfile, 0);
        selectRow(lst_allfile, rowBeforeSearch_);
        break;
    // With an empty list the row comes to -1, which just clears the selection.
    case LibraryManager::Work::Export:
        // The list ends with its last entry selected (and the label blank).
        selectRow(lst_allfile, manager_.songList().rowCount() - 1);
        break;
    case LibraryManager::Work::Build:
        // Ends at the top of the list with no row selected.
        selectRow(lst_allfile, 0);
        selectRow(lst_allfile, -1);
        break;
    case LibraryManager::Work::None:
    case LibraryManager::Work::Scan:
        break;
    }
}

void frm_musicmanage::onAnalysisTick() { manager_.pollAnalysis(); }

// ---- pop-up menu ----------------------------------------------------------------------------

void frm_musicmanage::preview(int number)
{
    const std::optional<LibraryManager::PreviewTarget> target = manager_.previewTarget(number);
    if (!target)
        return;
    // A preview given in the context replaces the preview window.
    if (manager_.context().preview)
        manager_.context().preview(target->title, target->path);
    else
        openPreview(this, target->title, target->path);
}

void frm_musicmanage::previewSelected()
{
    // Song number 0 stands for no selection.
    if (const int number = selectedNumber())
        preview(number);
}

void frm_musicmanage::renameSelected()
{
    if (!manager_.idle())
        return;
    const int number = selectedNumber();
    // With nothing selected the number is 0; the rename goes on only for a number the catalogue
    // holds a song under.
    if (!manager_.catalogue().occupied(number))
        return;
    const bool fromSearch = manager_.searchShown();
    // The request is made before the input box opens and is used again after it, so the rename
    // applies to the very name the operator was shown.
    const RenameRequest request = manager_.renameRequest(number);
    const QString answer = dialogs().askText(QString::fromUtf16(kRenameTitle), request.prompt, request.base);
    const RenameOutcome outcome = manager_.rename(request, answer);
    switch (outcome.kind) {
    // A cancelled box gives an empty answer and ends here, with no message and no rescan.
    case RenameOutcome::Unchanged:
        return;
    case RenameOutcome::Refused:
    case RenameOutcome::Failed:
        dialogs().showError(outcome.text);
        return;
    case RenameOutcome::Renamed:
        break;
    }
    // Must be set before load_file, because scanEnded takes it. It repeats the search with the new
    // names when the rename began in the search results.
    searchAfterScan_ = fromSearch;
    load_file();
}

void frm_musicmanage::addSelectedToSetlist()
{
    const Status added = manager_.addToSetlist(selectedNumber());
    if (!added)
        dialogs().showError(added.message());
}

// ---- events ---------------------------------------------------------------------------------

void frm_musicmanage::closeEvent(QCloseEvent* event)
{
    // A running job ends here (a scan stops at its next report) and its thread is waited for.
    manager_.stopWork();
    QWidget::closeEvent(event);
}

bool frm_musicmanage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txt_narrow) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Only the placeholder is cleared on entry; an earlier search text stays for editing.
            if (txt_narrow->text() == QStringView(kSearchPlaceholder))
                txt_narrow->clear();
            placeholderShown_ = false;
            break;
        case QEvent::FocusOut:
            // An emptied field gets the placeholder back when it loses the focus. The flag is set
            // with it, or searchText would return the placeholder's words.
            if (txt_narrow->text().isEmpty()) {
                txt_narrow->setText(QString::fromUtf16(kSearchPlaceholder));
                placeholderShown_ = true;
            }
            break;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return is the main key and Enter the one on the number pad. The event is used up
            // here and does not reach the field.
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
            // Other buttons go on to the list, which selects and double-clicks as usual.
            if (mouse->button() != Qt::RightButton)
                return QWidget::eventFilter(watched, event);
            QListView* list = onSongList ? lst_allfile : lst_allfile_search;
            // Opens on the press alone, so one click does not open the menu twice. After a failed
            // scan there is no menu.
            if (type == QEvent::MouseButtonPress && selectedRow(list) >= 0 && !manager_.scanFailed())
                m_RightClick->popup(mouse->globalPosition().toPoint());
            // Press, release and double click of the right button all stop here; a press let
            // through would move the selection.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace vemo::library
