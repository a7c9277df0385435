#pragma once
// What the show's logic needs from the windows around it. The show window (frm_run), the
// reservation list (frm_playing) and the setlist execution implement these; tests pass fakes.
#include <QDateTime>
#include <QString>
#include <functional>

#include "catalogue/SongCatalogue.h"
#include "platform/SettingsEntries.h"
#include "show/MarqueeBar.h"
#include "show/ReservationQueue.h"

namespace vemo::show {

// The playback cycle as the setlist execution drives it: while a setlist entry is on screen the
// cycle rests, and the entry is taken out of the queue like a song. ShowController implements it.
class PlaybackCycle {
public:
    virtual ~PlaybackCycle() = default;
    virtual void ShowBarMessage(const QString& text, Colour colour) = 0;
    // tmr_checker and tmr_margin, both at once.
    virtual void setCycleTimers(bool on) = 0;
    // Takes slot 1 out of the queue into slot 0 and refreshes the list (Process_List).
    virtual void takeHead() = 0;
    // Slot 0: the entry started last.
    virtual const QueueEntry& slotZero() const = 0;
    // The local clock.
    virtual QDateTime now() const = 0;
};

// The show as the setlist runner sees it: the playback cycle, and what the setlist's loading and
// its entries read from the show and do to it. ShowController implements it.
class SetlistHost : public PlaybackCycle {
public:
    // The show's catalogue; the setlist's loading writes the setlist's entries into it.
    virtual catalogue::SongCatalogue& showCatalogue() = 0;
    virtual QString advertPath() const = 0;
    // Slot 1: the next entry to start.
    virtual const QueueEntry& headEntry() const = 0;
    // Setlist steps whose reservation has been made (a restored show holds some already).
    virtual int setlistSteps() const = 0;
    // One setlist step: its number goes through the input line and Process_Input, and the step
    // counts as made.
    virtual void reserveSetlistStep(const QString& inputText) = 0;
    // The setlist was read: web requests are taken in from now on.
    virtual void markSetlistLoaded() = 0;
};

// The show window frm_run as the logic sees it.
class RunStage {
public:
    virtual ~RunStage() = default;
    // Start tick, steps 2 to 4: size the window (and the player) to cover the screen.
    virtual void placeShowWindow() = 0;
    // Start tick, steps 6 to 8: show the marquee bar at the window's corner, centre
    // lbl_loading while it is still empty, give txt_input the focus.
    virtual void showBarAndFocus() = 0;
    // txt_input mirrors the logic's input text; setting it here raises no change back.
    virtual void setInputText(const QString& text) = 0;
    // Caption of lbl_loading (the pause sign).
    virtual void setLoadingText(const QString& text) = 0;
    // lbl_setlistinfo: text (lines broken by CR LF), colour and visibility; centreSetlistInfo
    // places it in the middle of the window.
    virtual void setSetlistInfoText(const QString& text) = 0;
    virtual void setSetlistInfoColour(Colour colour) = 0;
    virtual void setSetlistInfoVisible(bool visible) = 0;
    virtual void centreSetlistInfo() = 0;
    // Unload frm_run, frm_run_top and frm_playing and enable the two run menu items again.
    // Called once, after the logic has stopped its timers; it may delete the logic later
    // (never synchronously).
    virtual void closeShow() = 0;
};

// The reservation list window frm_playing.
class ListWindow {
public:
    virtual ~ListWindow() = default;
    virtual bool isVisible() const = 0;
    virtual void showWindow() = 0;  // without taking the focus
    // The two columns lbl_list(0) and lbl_list(1).
    virtual void setColumns(const QString& left, const QString& right) = 0;
};

// The setlist execution. The show hands setlist entries to it and asks it to load the setlist.
class SetlistRunner {
public:
    virtual ~SetlistRunner() = default;
    // Last step of the loading: read system/setlist.txt and reserve its entries.
    virtual void loadSetlist(SetlistHost& show) = 0;
    // The interval ended with a setlist entry in slot 1.
    // The runner takes the entry out of the queue itself (PlaybackCycle::takeHead).
    virtual void startEntry(SetlistHost& show) = 0;
    // A setlist entry (a text or a start wait) is on screen; the playback cycle rests meanwhile.
    virtual bool entryRunning() const = 0;
    // The show has ended: the entry stops, and the waiting music with it.
    virtual void stop() = 0;
    // The tag of the entry on screen (seconds left of a text, -1 for a start wait).
    virtual int entryTag() const { return 0; }
    // A show restored after a crash goes on with the setlist entry in slot 0, which was on screen
    // with this tag: the entry continues (it is not taken from the queue again).
    virtual void resumeEntry(SetlistHost& show, int tag)
    {
        (void)show;
        (void)tag;
    }
};

// Everything else the show takes from outside.
struct ShowEnvironment {
    // The settings store's entries (none: every entry empty).
    platform::SettingsEntries settingsEntry;
    // Uniform random number in [0, 1).
    std::function<double()> random;
    // The local clock.
    std::function<QDateTime()> now;
    // A catalogue failure while loading: show the message (title "エラー", stop icon), then
    // end the program at once without saving the settings.
    std::function<void(const QString&)> showCatalogueMessage;
    std::function<void()> endProgram;
    // The measured length of a song file in seconds, 0 when unknown (none: the media analysis of
    // the application folder, system/analysis.tsv).
    std::function<double(const QString& absolutePath)> measuredLength;
};

}  // namespace vemo::show
