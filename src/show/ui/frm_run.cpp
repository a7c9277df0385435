#include "show/ui/frm_run.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include "platform/Format.h"
#include "platform/ui/QtDialogs.h"
#include "player/MpvPlayer.h"
#include "player/VideoSurface.h"
#include "show/SetlistExecution.h"
#include "show/ui/frm_playing.h"
#include "show/ui/frm_run_top.h"

namespace vemo::show {

namespace {

// The show window overlaps each screen edge by 10 twips.
constexpr int kEdgeOverlap = 10;

QColor toQColor(Colour colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

QFont meiryo(double points)
{
    QFont font;
    font.setFamilies({QStringLiteral("メイリオ"), QStringLiteral("Meiryo"), QStringLiteral("Noto Sans CJK JP")});
    font.setPointSizeF(points);
    return font;
}

QLabel* whiteLabel(QWidget* parent, const char* name, double points)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(meiryo(points));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAttribute(Qt::WA_TranslucentBackground);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(pal);
    return label;
}

// The recovery file of a show that a crash ended: the operator decides whether it goes on.
std::optional<RecoveryState> askRestore(const RunOptions& options, QWidget* owner)
{
    RecoveryStore store;
    auto found = store.read();
    platform::QtDialogs qtDialogs(owner);
    platform::Dialogs& dialogs = options.dialogs ? *options.dialogs : qtDialogs;
    if (!found.ok()) {
        dialogs.showError(QStringLiteral("前回のショーの復元ファイルを読み込めません。空の予約リストで始めます。\n") +
                          found.message());
        store.setAside(QDateTime::currentDateTime());
        return std::nullopt;
    }
    if (!found.value())
        return std::nullopt;
    if (dialogs.askYesNo(recoveryQuestionTitle(), recoveryQuestion(*found.value()), platform::MessageIcon::Question,
                         platform::Preselect::Yes))
        return *found.value();
    if (auto aside = store.setAside(QDateTime::currentDateTime()); !aside.ok())
        dialogs.showError(aside.message());
    return std::nullopt;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ShowInputLine::ShowInputLine(ShowController& show, QWidget* parent) : QLineEdit(parent), show_(show)
{
    setObjectName(QStringLiteral("txt_input"));
    setMaxLength(6);
    // Digits arrive as keys even while a Japanese input method is switched on.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { show_.setInputText(text); });
}

void ShowInputLine::keyPressEvent(QKeyEvent* event)
{
    const int code = showKeyCode(event->key());
    QPointer<ShowInputLine> self(this);
    if (code != 0 && !(event->isAutoRepeat() && isConfirmationKey(code)))
        show_.onKeyDown(code);
    if (!self || show_.ended()) {
        event->accept();
        return;
    }
    // The key's ordinary effect on the line (a character typed or deleted) follows.
    QLineEdit::keyPressEvent(event);
}

void ShowInputLine::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The input line keeps the focus for the whole show.
    QTimer::singleShot(0, this, [this] {
        if (show_.ended() || QApplication::activeModalWidget())
            return;
        if (!window()->isActiveWindow())
            window()->activateWindow();
        setFocus(Qt::OtherFocusReason);
    });
}

// ---------------------------------------------------------------------------------------------

frm_run* frm_run::open(const RunOptions& options, QWidget* owner)
{
    std::optional<RecoveryState> restore = askRestore(options, owner);
    auto* window = new frm_run(options, owner);
    if (restore)
        window->show_->restoreOnLoad(std::move(*restore));
    window->show();
    window->show_->open();
    if (options.settingsEntry.listShown())
        window->list_->showWindow();
    return window;
}

frm_run::frm_run(const RunOptions& options, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), options_(options)
{
    setObjectName(QStringLiteral("frm_run"));
    setWindowTitle(QStringLiteral("vemo"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    if (!options_.debugRun)
        setCursor(Qt::BlankCursor);  // no pointer over the audience's picture
    if (QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());

    if (options_.videoSurface) {
        auto* surface = new player::VideoSurface(QStringLiteral("-mode:max"), this);
        surface->setObjectName(QStringLiteral("gom_main"));
        surface->setFocusPolicy(Qt::NoFocus);
        gom_main = surface;
        gomMain_ = &surface->player();
        ownedStart_ = std::make_unique<player::MpvPlayer>(player::MpvPlayer::Output::AudioOnly);
    } else {
        ownedMain_ = std::make_unique<player::MpvPlayer>(player::MpvPlayer::Output::Headless);
        gomMain_ = ownedMain_.get();
        ownedStart_ = std::make_unique<player::MpvPlayer>(player::MpvPlayer::Output::Headless);
    }
    gomStart_ = ownedStart_.get();

    top_ = new frm_run_top(this);
    list_ = new frm_playing(this);
    // The list opens just below the marquee bar, which the start tick puts at the show window's
    // top edge, on the left side of the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        list_->setHomePlace(QPoint(area.x(), area.y() - platform::twipsToPixels(kEdgeOverlap) +
                                                 platform::twipsToPixels(frm_run_top::kDesignHeight)));
    }

    ShowEnvironment env;
    env.settingsEntry = options_.settingsEntry;
    env.random = options_.random;
    env.showCatalogueMessage = options_.showCatalogueMessage;
    if (!env.showCatalogueMessage) {
        env.showCatalogueMessage = [this](const QString& message) {
            top_->hide();
            list_->hide();
            platform::QtDialogs(this).showError(message);
        };
    }
    env.endProgram = options_.endProgram;
    show_ = new ShowController(*gomMain_, top_->bar(), env, this);
    show_->setStage(this);
    show_->setListWindow(list_);
    setlist_ = new SetlistExecution(*show_, *this, *gomMain_, *gomStart_, this);
    show_->setSetlistRunner(setlist_);
    // The program ending with the show on screen ends the show as the operator ends it.
    connect(qApp, &QCoreApplication::aboutToQuit, show_, &ShowController::endWithProgram);

    txt_input = new ShowInputLine(*show_, this);
    txt_input->setGeometry(0, -200, 120, 24);  // above the window's top edge, never seen

    lbl_loading = whiteLabel(this, "lbl_loading", 48);
    lbl_setlistinfo = whiteLabel(this, "lbl_setlistinfo", 36);
    lbl_setlistinfo->hide();
    lbl_loading->raise();
    lbl_setlistinfo->raise();
    setFocusProxy(txt_input);
    if (options_.pageBadge)
        badge_ = new PageBadge(options_.pageBadge, [this] { return intervalOnScreen(); }, this);
}

bool frm_run::intervalOnScreen() const
{
    if (!show_ || !show_->advertisementShowing())
        return false;
    // What is drawn: no setlist text, no waiting music, the player not hidden.
    if (lbl_setlistinfo->isVisible() || gomStart_->playState() == player::PlayState::Playing)
        return false;
    return !gom_main || gom_main->isVisible();
}

frm_run::~frm_run()
{
    // The logic goes first: it refers to the players and the bar; the setlist refers to the logic.
    show_->setSetlistRunner(nullptr);
    delete setlist_;
    setlist_ = nullptr;
    delete show_;
    show_ = nullptr;
}

void frm_run::placeShowWindow()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : geometry();
    int width = area.width();
    int height = area.height();
    if (options_.debugRun) {
        width /= 2;
        height /= 2;
    }
    const int overlap = platform::twipsToPixels(kEdgeOverlap);
    setWindowState(Qt::WindowNoState);
    setGeometry(area.x() - overlap, area.y() - overlap, width + 2 * overlap, height + 2 * overlap);
    if (gom_main)
        gom_main->setGeometry(rect());
}

void frm_run::showBarAndFocus()
{
    top_->placeAcross(geometry());
    top_->showBar();
    lbl_loading->adjustSize();
    lbl_loading->move(width() / 2 - lbl_loading->width() / 2, height() / 2 - lbl_loading->height() / 2);
    activateWindow();
    txt_input->setFocus(Qt::OtherFocusReason);
}

void frm_run::setInputText(const QString& text)
{
    if (txt_input->text() == text)
        return;
    const QSignalBlocker blocker(txt_input);
    txt_input->setText(text);
    txt_input->end(false);
}

void frm_run::setLoadingText(const QString& text)
{
    // The sign grows to the right from where the empty label was centred.
    lbl_loading->setText(text);
    lbl_loading->adjustSize();
    lbl_loading->raise();
}

void frm_run::setSetlistInfoText(const QString& text)
{
    // The captions break their lines with CR LF; a label breaks them at LF alone.
    lbl_setlistinfo->setText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    lbl_setlistinfo->adjustSize();
}

void frm_run::setSetlistInfoColour(Colour colour)
{
    QPalette pal = lbl_setlistinfo->palette();
    pal.setColor(QPalette::WindowText, toQColor(colour));
    lbl_setlistinfo->setPalette(pal);
}

void frm_run::setSetlistInfoVisible(bool visible)
{
    lbl_setlistinfo->setVisible(visible);
    if (visible)
        lbl_setlistinfo->raise();
}

void frm_run::centreSetlistInfo()
{
    lbl_setlistinfo->move(width() / 2 - lbl_setlistinfo->width() / 2, height() / 2 - lbl_setlistinfo->height() / 2);
}

void frm_run::closeShow()
{
    if (closing_)
        return;
    closing_ = true;
    top_->hide();
    list_->hide();
    hide();
    deleteLater();
    if (options_.onEnded)
        options_.onEnded();
}

void frm_run::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    // A close request (Alt+F4 is one key away from F4) asks like Esc and the show goes on; a
    // second request or Esc while the question stands ends it. While loading it ends the show as
    // soon as the loading returns.
    event->ignore();
    show_->onCloseRequest();
}

void frm_run::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (gom_main)
        gom_main->setGeometry(rect());
}

}  // namespace vemo::show
