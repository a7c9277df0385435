#include "show/ui/frm_run.h"

#include <QApplication>
#include <algorithm>
#include <QCloseEvent>
#include <QDateTime>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMargins>
#include <QPalette>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>

#include "analysis/Levelling.h"
#include "catalogue/LyricsFiles.h"
#include "platform/AppFolder.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Twips.h"
#include "platform/ui/QtDialogs.h"
#include "player/MpvPlayer.h"
#include "player/PlayerConfig.h"
#include "player/VideoSurface.h"
#include "show/NextUpFeed.h"
#include "show/SetlistExecution.h"
#include "show/ShowScreen.h"
#include "show/ShowConfig.h"
#include "show/ui/NextUpPanel.h"
#include "show/ui/frm_playing.h"
#include "show/ui/frm_run_top.h"

namespace vemo::show {

namespace {

// The show window overlaps each screen edge by 10 twips.
constexpr int kEdgeOverlap = 10;

// The show window overlaps the screen's edges, except where another screen adjoins: a strip of
// the show would be seen there. (A window of exactly the screen's size would be stacked as a
// full-screen one by window managers, above the marquee bar.)
QMargins edgeOverlap(const QRect& area)
{
    const int overlap = platform::twipsToPixels(kEdgeOverlap);
    auto free = [&area](const QRect& strip) {
        for (QScreen* screen : QGuiApplication::screens())
            if (screen->geometry() != area && screen->geometry().intersects(strip))
                return false;
        return true;
    };
    const QRect left(area.left() - overlap, area.top(), overlap, area.height());
    const QRect top(area.left(), area.top() - overlap, area.width(), overlap);
    const QRect right(area.right() + 1, area.top(), overlap, area.height());
    const QRect bottom(area.left(), area.bottom() + 1, area.width(), overlap);
    return QMargins(free(left) ? overlap : 0, free(top) ? overlap : 0, free(right) ? overlap : 0,
                    free(bottom) ? overlap : 0);
}

QColor toQColor(Colour colour)
{
    return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// Songs show their lyrics: a file of their own under lyrics/, else the subtitles in the file;
// shown from the start of every song as system/player.ini says, in a Japanese font.
void installLyrics(player::MpvPlayer& player, const QString& appFolder)
{
    player.setLyricsLookup([appFolder](const QString& path) {
        const catalogue::SongLyrics lyrics = catalogue::lyricsFor(appFolder, path);
        return player::FileLyrics{lyrics.song, lyrics.file};
    });
    player.setLyricsShown(player::PlayerConfig::peek(appFolder).lyrics);
    const QStringList families = QFontDatabase::families();
    const bool meiryo = families.contains(platform::kFontMeiryo) || families.contains(QStringLiteral("Meiryo"));
    player.setLyricsFont(meiryo ? QStringLiteral("Meiryo") : platform::kFontFallback);
}

QFont meiryo(double points) { return platform::japaneseFont(platform::kFontMeiryo, points); }

// The design sizes of the pause sign and the setlist texts.
constexpr double kLoadingPoints = 48;
constexpr double kSetlistInfoPoints = 36;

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
RestoreDecision askRestore(const RunOptions& options, QWidget* owner)
{
    RecoveryStore store;
    platform::QtDialogs qtDialogs(owner);
    return askToRestore(store, options.dialogs ? *options.dialogs : qtDialogs, QDateTime::currentDateTime());
}

}  // namespace

// ---------------------------------------------------------------------------------------------

ShowInputLine::ShowInputLine(ShowController& show, ShowKeys& keys, QWidget* parent)
    : QLineEdit(parent), show_(show), keys_(keys)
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
        keys_.onKeyDown(code);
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
    RestoreDecision decision = askRestore(options, owner);
    auto* window = new frm_run(options, owner);
    if (decision.restore)
        window->show_->restoreOnLoad(std::move(*decision.restore));
    if (decision.fileLeft)
        window->show_->recovery().leaveFoundFile();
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
    // Every song and the advertisement at the same loudness, as far as they are measured.
    analysis::installLevelling(*static_cast<player::MpvPlayer*>(gomMain_), platform::appFolder());
    installLyrics(*static_cast<player::MpvPlayer*>(gomMain_), platform::appFolder());

    top_ = new frm_run_top(this);
    list_ = new frm_playing(this);

    ShowEnvironment env;
    env.settingsEntry = options_.settingsEntry;
    env.random = options_.random;
    env.showCatalogueMessage = options_.showCatalogueMessage;
    if (!env.showCatalogueMessage) {
        env.showCatalogueMessage = [this](const QString& message) {
            top_->hide();
            list_->hide();
            // On the operator's screen, over the main window, when the show has a screen of its own.
            QWidget* owner = ownScreen_ && parentWidget() ? parentWidget() : this;
            platform::QtDialogs(owner).showError(message);
        };
    }
    env.endProgram = options_.endProgram;
    assembly_ = std::make_unique<ShowAssembly>(ShowWiring{.gomMain = *gomMain_,
                                                          .bar = top_->bar(),
                                                          .environment = env,
                                                          .stage = this,
                                                          .list = list_,
                                                          .gomStart = gomStart_});
    show_ = &assembly_->show();
    setlist_ = assembly_->setlist();
    // The program ending with the show on screen ends the show as the operator ends it.
    connect(qApp, &QCoreApplication::aboutToQuit, show_, &ShowController::endWithProgram);

    txt_input = new ShowInputLine(*show_, assembly_->keys(), this);
    txt_input->setGeometry(0, -200, 120, 24);  // above the window's top edge, never seen

    lbl_loading = whiteLabel(this, "lbl_loading", kLoadingPoints);
    lbl_setlistinfo = whiteLabel(this, "lbl_setlistinfo", kSetlistInfoPoints);
    lbl_setlistinfo->hide();
    lbl_loading->raise();
    lbl_setlistinfo->raise();
    setFocusProxy(txt_input);
    if (options_.pageBadge)
        badge_ = new PageBadge(options_.pageBadge, [this] { return intervalOnScreen(); }, this);
    if (ShowConfig::load(platform::appFolder()).nextUp) {
        auto* main = static_cast<player::MpvPlayer*>(gomMain_);
        nextUpFeed_ = new NextUpFeed(*show_, *gomMain_, [main] { return main->position(); }, platform::appFolder(), this);
        nextUpFeed_->startWriting();
        connect(show_, &ShowController::showEnded, nextUpFeed_, [feed = nextUpFeed_] {
            feed->stopWriting();
            feed->removeFile();
        });
        nextUpPanel_ = new NextUpPanel([this] { return nextUpFeed_->waits(3); }, [this] { return intervalOnScreen(); }, this);
        // The list window stands over the show on a shared screen; the QR badge has the right corner.
        nextUpPanel_->setKeepClear(
            [this] {
                if (!list_ || !list_->isVisible())
                    return QRect();
                const QRect frame = list_->frameGeometry();
                return QRect(mapFromGlobal(frame.topLeft()), frame.size());
            },
            [this] { return badge_ && badge_->isVisible() ? badge_->x() : width(); });
    }

    tmr_screennote.setInterval(200);
    connect(&tmr_screennote, &QTimer::timeout, this, &frm_run::onScreenNoteTick);
    // The show's screen: covered from the start, the windows placed for it by the start tick.
    chooseScreen();
    if (showScreen_)
        setGeometry(showScreen_->geometry());
    applyScale();
    placeListHome();
    // Screens that come and go: the show follows once the window system has settled.
    auto follow = [this] { QTimer::singleShot(0, this, &frm_run::followScreens); };
    auto watch = [this, follow](QScreen* screen) {
        connect(screen, &QScreen::geometryChanged, this, follow);
    };
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [watch, follow](QScreen* screen) {
        watch(screen);
        follow();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, follow);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, follow);
}

void frm_run::chooseScreen()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    QList<ScreenDescription> descriptions;
    for (QScreen* screen : screens)
        descriptions.append({screen->name(), screen->geometry()});
    // The operator's screen: where the main window is (without one, the primary screen).
    QWidget* owner = parentWidget();
    QScreen* operatorScreen = owner && owner->isVisible() ? owner->screen() : QGuiApplication::primaryScreen();
    const int operatorIndex = int(screens.indexOf(operatorScreen));
    const ShowScreenChoice choice = chooseShowScreen(descriptions, operatorIndex, options_.showScreen);
    showScreen_ = choice.index >= 0 ? screens[choice.index] : nullptr;
    ownScreen_ = choice.ownScreen;
    if (choice.settingMissing && !missingSaid_ && choice.index >= 0) {
        missingSaid_ = true;  // once a show: the show moves by itself when the screen comes
        tellOperator(screenMissingText(options_.showScreen, descriptions[choice.index]), colours::kRed);
    }
}

void frm_run::applyScale()
{
    scale_ = showScreen_ ? showScale(showScreen_->geometry().size()) : 1.0;
    top_->setScale(scale_);
    QFont loading = lbl_loading->font();
    loading.setPointSizeF(kLoadingPoints * scale_);
    lbl_loading->setFont(loading);
    QFont info = lbl_setlistinfo->font();
    info.setPointSizeF(kSetlistInfoPoints * scale_);
    lbl_setlistinfo->setFont(info);
    lbl_setlistinfo->adjustSize();
    if (!lbl_loading->text().isEmpty())
        lbl_loading->adjustSize();
}

void frm_run::placeListHome()
{
    if (ownScreen_) {
        // The top right of the operator's desktop, clear of its panels: window managers put the
        // main window at the top left, and the list stays on top of everything.
        QWidget* owner = parentWidget();
        QScreen* operatorScreen = owner && owner->isVisible() ? owner->screen() : QGuiApplication::primaryScreen();
        if (operatorScreen) {
            const QRect desk = operatorScreen->availableGeometry();
            const int frame = 8;  // room for the window manager's border
            list_->setHomePlace(QPoint(std::max(desk.left(), desk.right() + 1 - list_->width() - frame), desk.top()));
        }
        return;
    }
    // Just below the marquee bar, which the start tick puts at the show window's top edge, on
    // the left side of the screen.
    if (showScreen_) {
        const QRect area = showScreen_->geometry();
        list_->setHomePlace(QPoint(area.x(), area.y() - edgeOverlap(area).top() + top_->barHeightPixels()));
    }
}

void frm_run::followScreens()
{
    if (closing_)
        return;
    const QPointer<QScreen> before = showScreen_;
    const QRect beforeArea = screenArea_;
    const bool ownBefore = ownScreen_;
    chooseScreen();
    if (!showScreen_)
        return;  // no screen at all for now: the window stays where it was
    const bool moved = showScreen_ != before;
    if (!moved && showScreen_->geometry() == beforeArea && QGuiApplication::screens().size() == screenCount_)
        return;
    applyScale();
    placeListHome();
    // The list window moves when the show takes or leaves a screen of its own (below the bar on a
    // shared screen, on the operator's desktop beside a screen of the show's own), and when it
    // would otherwise stand on no screen at all or on the audience's picture.
    if (list_->isVisible()) {
        QScreen* listScreen = QGuiApplication::screenAt(list_->frameGeometry().center());
        if (ownScreen_ != ownBefore || !listScreen || (ownScreen_ && listScreen == showScreen_))
            list_->move(list_->homePlace());
    }
    if (!placed_) {
        setGeometry(showScreen_->geometry());
        return;
    }
    placeShowWindow();
    top_->placeAcross(geometry());
    if (top_->isVisible())
        top_->raise();
    lbl_loading->move(width() / 2 - emptyLoadingSize_.width() / 2, height() / 2 - emptyLoadingSize_.height() / 2);
    if (lbl_setlistinfo->isVisible())
        centreSetlistInfo();
    if (moved)
        tellOperator(screenMovedText({showScreen_->name(), showScreen_->geometry()}), colours::kWhite);
    activateWindow();
    txt_input->setFocus(Qt::OtherFocusReason);
}

void frm_run::tellOperator(const QString& text, Colour colour)
{
    // A later word of the same kind (the screen the show is on now) replaces an earlier one.
    notes_.removeIf([colour](const std::pair<QString, Colour>& note) { return note.second == colour; });
    notes_.append({text, colour});
    onScreenNoteTick();
}

void frm_run::onScreenNoteTick()
{
    // The loading's own texts come first: the word waits until the loading has ended.
    if (notes_.isEmpty() || closing_) {
        tmr_screennote.stop();
        return;
    }
    if (!placed_ || show_->loading()) {
        if (!tmr_screennote.isActive())
            tmr_screennote.start();
        return;
    }
    tmr_screennote.stop();
    // One word: the missing screen and where the show is now, when both wait.
    QString text;
    Colour colour = colours::kWhite;
    for (const auto& [note, noteColour] : notes_) {
        text = text.isEmpty() ? note : text + QStringLiteral("　") + note;
        if (noteColour == colours::kRed)
            colour = colours::kRed;
    }
    notes_.clear();
    top_->bar().ShowBarMessage(text, colour);
}

bool frm_run::intervalOnScreen() const
{
    if (!show_ || !show_->playback().advertisementShowing())
        return false;
    // What is drawn: no setlist text, no waiting music, the player not hidden.
    if (lbl_setlistinfo->isVisible() || gomStart_->playState() == player::PlayState::Playing)
        return false;
    return !gom_main || gom_main->isVisible();
}

frm_run::~frm_run()
{
    if (nextUpFeed_)
        nextUpFeed_->removeFile();
    delete nextUpPanel_;
    nextUpPanel_ = nullptr;
    delete nextUpFeed_;
    nextUpFeed_ = nullptr;
    // The logic goes first: it refers to the players and the bar; the setlist refers to the logic.
    setlist_ = nullptr;
    show_ = nullptr;
    assembly_.reset();
}

void frm_run::placeShowWindow()
{
    QScreen* screen = showScreen_;
    const QRect area = screen ? screen->geometry() : geometry();
    screenArea_ = area;
    screenCount_ = int(QGuiApplication::screens().size());
    placed_ = true;
    int width = area.width();
    int height = area.height();
    if (options_.debugRun) {
        width /= 2;
        height /= 2;
    }
    const QMargins overlap = edgeOverlap(area);
    setWindowState(Qt::WindowNoState);
    setGeometry(area.x() - overlap.left(), area.y() - overlap.top(), width + overlap.left() + overlap.right(),
                height + overlap.top() + overlap.bottom());
    if (gom_main)
        gom_main->setGeometry(rect());
}

void frm_run::showBarAndFocus()
{
    top_->placeAcross(geometry());
    top_->showBar();
    lbl_loading->adjustSize();
    emptyLoadingSize_ = lbl_loading->size();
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
    // second request or Esc while the question stands ends it. While loading it ends the show at
    // once (the loading stops).
    event->ignore();
    assembly_->keys().onCloseRequest();
}

void frm_run::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (gom_main)
        gom_main->setGeometry(rect());
}

}  // namespace vemo::show
