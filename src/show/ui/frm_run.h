#pragma once
// frm_run: the show window. A frameless black window over the whole screen (a quarter of it in a
// debug run) with the player gom_main filling it, the input line txt_input out of sight, the
// pause sign lbl_loading and the setlist label lbl_setlistinfo. It owns the show's logic
// (ShowController), the marquee bar frm_run_top and the reservation list frm_playing; it only
// draws, forwards keys and wires the timers.
//
// Usage (the main window's run menu items):
//   vemo::show::RunOptions options;
//   options.debugRun = false;                              // "通常起動(&R)"; true: "デバッグ起動(&D)"
//   options.settingsEntry = settings.view();
//   options.showScreen = PlayerConfig::peek(folder).showScreen;  // or vemo --show-screen
//   options.onEnded = [&main] { main.setRunItemsEnabled(true); };
//   options.endProgram = [&main] { main.quitWithoutSaving(); };
//   vemo::show::frm_run::open(options, &main);
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "platform/Dialogs.h"
#include "platform/SettingsEntries.h"
#include "player/VideoPlayer.h"
#include "show/ShowAssembly.h"
#include "show/ShowController.h"
#include "show/ShowStage.h"
#include "show/ui/PageBadge.h"

namespace vemo::player {
class MpvPlayer;
}

namespace vemo::show {

class frm_run_top;
class frm_playing;
class SetlistExecution;
class NextUpFeed;
class NextUpPanel;

struct RunOptions {
    bool debugRun = false;
    // The settings store's entries (none: every entry empty).
    platform::SettingsEntries settingsEntry;
    // The show has ended (its windows are going): enable the run menu items again.
    std::function<void()> onEnded;
    // A catalogue failure while loading: the message (default: a message box titled "エラー" with
    // the stop icon), then the end of the program without saving the settings.
    std::function<void(const QString&)> showCatalogueMessage;
    std::function<void()> endProgram;
    // Players with a picture and sound; false gives players without either (tests).
    bool videoSurface = true;
    // Uniform random numbers in [0, 1) for the random draw (default: the system's generator).
    std::function<double()> random;
    // The reservation page's QR code and address for the interval screen (none: no badge).
    std::function<PageBadgeContent()> pageBadge;
    // The screen of the show (ShowScreen.h): empty for 自動, a screen's name or its number.
    QString showScreen;
    // Where the question about a show a crash ended is asked (none: Qt's message boxes).
    platform::Dialogs* dialogs = nullptr;
};

// The input line: every key of the show arrives here.
class ShowInputLine : public QLineEdit {
    Q_OBJECT
public:
    ShowInputLine(ShowController& show, ShowKeys& keys, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ShowController& show_;
    ShowKeys& keys_;
};

class frm_run : public QWidget, public RunStage {
    Q_OBJECT
public:
    // Creates the show window, shows it and starts the show: the start tick follows 1 ms later.
    // With listDisplayMode "0" the reservation list opens with it. When the last show did not end
    // as the operator ends it (its recovery file is there), the operator is asked first, before
    // the show covers the screen, whether it goes on (default: yes); no sets the file aside.
    static frm_run* open(const RunOptions& options, QWidget* owner = nullptr);

    explicit frm_run(const RunOptions& options, QWidget* owner = nullptr);
    ~frm_run() override;

    ShowController& controller() { return *show_; }
    player::VideoPlayer& gomMain() { return *gomMain_; }
    player::VideoPlayer& gomStart() { return *gomStart_; }
    frm_run_top* runTop() const { return top_; }
    frm_playing* playing() const { return list_; }
    // The setlist execution (tmr_setlist, tmr_start).
    SetlistExecution* setlistExecution() const { return setlist_; }
    bool debugRun() const { return options_.debugRun; }
    // The reservation page's badge (null without RunOptions::pageBadge).
    PageBadge* pageBadge() const { return badge_; }
    // The next-up panel and its estimates (null with next_up=0 in system/show.ini).
    NextUpPanel* nextUpPanel() const { return nextUpPanel_; }
    NextUpFeed* nextUpFeed() const { return nextUpFeed_; }
    // The interval screen is up: the advertisement is held and shown, no setlist entry runs.
    bool intervalOnScreen() const;

    // The screen the show is on, and whether it is not the operator's (the main window's).
    QScreen* showScreen() const { return showScreen_; }
    bool ownScreen() const { return ownScreen_; }
    // How much larger than at 1024x768 the bar and the texts are drawn (showScale).
    double scale() const { return scale_; }
    // Chooses the show's screen again and moves the show there when it changed (screens
    // connected, disconnected or resized). Runs by itself on the window system's signals.
    void followScreens();
    // A word to the operator on the bar, as soon as the loading has returned.
    void tellOperator(const QString& text, Colour colour);
    // Shows the pending word (tmr_screennote, 200 ms while one waits).
    void onScreenNoteTick();
    QTimer tmr_screennote;

    // RunStage
    void placeShowWindow() override;
    void showBarAndFocus() override;
    void setInputText(const QString& text) override;
    void setLoadingText(const QString& text) override;
    void setSetlistInfoText(const QString& text) override;
    void setSetlistInfoColour(Colour colour) override;
    void setSetlistInfoVisible(bool visible) override;
    void centreSetlistInfo() override;
    void closeShow() override;

    ShowInputLine* txt_input = nullptr;
    QLabel* lbl_loading = nullptr;
    QLabel* lbl_setlistinfo = nullptr;
    QWidget* gom_main = nullptr;  // the picture of gom_main (none without a video surface)

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    RunOptions options_;
    player::VideoPlayer* gomMain_ = nullptr;
    player::VideoPlayer* gomStart_ = nullptr;
    std::unique_ptr<player::MpvPlayer> ownedMain_;
    std::unique_ptr<player::MpvPlayer> ownedStart_;
    frm_run_top* top_ = nullptr;
    frm_playing* list_ = nullptr;
    std::unique_ptr<ShowAssembly> assembly_;
    ShowController* show_ = nullptr;       // the assembly's
    SetlistExecution* setlist_ = nullptr;  // the assembly's
    PageBadge* badge_ = nullptr;
    NextUpFeed* nextUpFeed_ = nullptr;
    NextUpPanel* nextUpPanel_ = nullptr;
    bool closing_ = false;

    // Chooses the screen by the setting; the word about a missing named screen goes to the bar.
    void chooseScreen();
    void applyScale();
    // The list window's place before the operator moves it: below the bar on a shared screen,
    // on the operator's screen when the show has its own.
    void placeListHome();
    QPointer<QScreen> showScreen_;
    QRect screenArea_;       // the show screen's geometry the windows were placed for
    int screenCount_ = 0;    // and the number of screens then (the edge overlap depends on it)
    bool ownScreen_ = false;
    bool missingSaid_ = false;
    double scale_ = 1.0;
    bool placed_ = false;    // the start tick has placed the windows
    QSize emptyLoadingSize_;  // lbl_loading's size when it was centred, still empty
    QList<std::pair<QString, Colour>> notes_;
};

}  // namespace vemo::show
