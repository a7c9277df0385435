#pragma once
// The show's coordinator: the input line and the reservations, the loading, the volume and the
// jukebox switch, and the end of the show. It wires the show's parts: the list and snapshot
// publisher (ShowListPublisher), the playback cycle (ShowPlayback), the recovery file
// (ShowRecoveryKeeper) and the web requests (WebRequestPoller). It includes no widget header: the
// windows reach it through RunStage, ListWindow and the marquee bar's logic.
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "platform/QueueSnapshot.h"
#include "platform/RequestNote.h"
#include "platform/WriteQueue.h"
#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"
#include "show/ShowList.h"
#include "show/ShowLoader.h"
#include "show/ShowLog.h"
#include "show/ShowPlayback.h"
#include "show/ShowRecovery.h"
#include "show/ShowRecoveryKeeper.h"
#include "show/ShowStage.h"
#include "show/ShowStandIns.h"
#include "show/ShowState.h"
#include "show/WebRequest.h"

namespace vemo::show {

// Bar texts and list texts that more than one place builds.
QString twoDigits(int value);
// Echo of the input line ("入力中 ＞ " is not included); empty for texts that have no echo form.
QString inputEcho(const QString& text);
// The online folder named by settings entry 5: backslashes read as "/", relative to the application
// folder, the default <app>/web/vemo when empty.
QString resolveOnlineFolder(const QString& setting);

class ShowController : public QObject, public SetlistHost {
    Q_OBJECT
public:
    // The stage, the list window and the recovery file are the show's for its whole life (a show
    // without a window gets the stand-ins of ShowStandIns.h); ShowAssembly passes them.
    ShowController(player::VideoPlayer& gomMain, MarqueeBar& bar, ShowEnvironment environment, RunStage& stage,
                   ListWindow& list, RecoveryStore& recovery, QObject* parent = nullptr);
    ~ShowController() override;

    // The setlist execution refers to the show, so ShowAssembly hands it in once both exist (until
    // then, and in a show without one, setlist entries are skipped).
    void setSetlistRunner(SetlistRunner& runner);

    // What the show holds, to read; it changes only through the show's operations (tests and fuzz
    // targets that need a state no operation reaches use ShowAssembly::setUpState).
    const ShowState& state() const { return state_; }
    const ShowEnvironment& environment() const { return env_; }
    // Reservations from the web (tmr_online_checker), taken in once the setlist is loaded.
    WebRequestPoller& webRequests() { return webRequests_; }
    // The playback cycle: the monitor, the interval, the song on air, failures, pause/stop/replay.
    ShowPlayback& playback() { return playback_; }
    const ShowPlayback& playback() const { return playback_; }
    // The recovery file kept while the show runs.
    ShowRecoveryKeeper& recovery() { return recovery_; }
    // The show log (system/show_log.txt): songs started, finished, skipped and failed, the
    // advertisement, setlist entries, the show's start and end. A line it cannot write is told on
    // the bar in red, once until a line is written again.
    ShowLog& showLog() { return log_; }

    // The operator chose to go on with the show a crash ended: the loading restores this state
    // after the catalogue (the queue, volume, jukebox, setlist progress) and starts the entry in
    // slot 0 again where it stood.
    void restoreOnLoad(RecoveryState state) { restore_ = std::move(state); }
    // Writes the recovery file (from the end of the loading on).
    void saveRecovery() { recovery_.saveRecovery(); }
    // The show's files (the snapshot, the recovery file, the show log, the request files taken)
    // are written by a thread of its own, in the order the show hands them over. Waits until
    // everything handed over has reached the disk and its failures are told (the end of the show
    // does it; tests and drivers that read the files right after an operation do too).
    void drainWrites() { writes_.drain(); }
    // Writes handed over and not yet done.
    int writeBacklog() const { return writes_.backlog(); }

    // Opening: the window has loaded. Resets the marks and starts tmr_active, tmr_checker and
    // tmr_online_checker.
    void open();

    // Start tick (tmr_active): runs once.
    void onActiveTick();
    // Resets the queue and starts building the catalogue on the loader's thread; it returns at
    // once. The bar shows the loader's progress; once the catalogue is in, the setlist is loaded
    // and loading() turns false (waitUntilLoaded() waits for that, for tests and drivers).
    void Process_Load();
    bool loading() const { return loading_; }

    // The input line txt_input. Setting a different text raises the text-change handler.
    QString inputText() const { return input_; }
    void setInputText(const QString& text);

    // The queue.
    void Process_Input();
    void Process_Song_Top();
    void Process_Song_Del();
    // Refreshes the list window and rewrites the snapshot (ShowListPublisher).
    void Process_List() { publisher_.Process_List(); }
    QString snapshotPath() const { return publisher_.snapshotPath(); }
    QString listColumn(int column) const { return publisher_.listColumn(column); }
    std::vector<platform::SnapshotEntry> snapshotEntries() const { return publisher_.snapshotEntries(); }

    // PlaybackCycle, as the setlist execution sees the show: the playback cycle's.
    void ShowBarMessage(const QString& text, Colour colour) override { playback_.ShowBarMessage(text, colour); }
    void setCycleTimers(bool on) override { playback_.setCycleTimers(on); }
    void takeHead() override { playback_.takeHead(); }
    const QueueEntry& slotZero() const override { return playback_.slotZero(); }
    QDateTime now() const override { return env_.now(); }
    // SetlistHost: the setlist's loading and its entries.
    catalogue::SongCatalogue& showCatalogue() override { return state_.catalogue; }
    QString advertPath() const override { return state_.advertPath; }
    const QueueEntry& headEntry() const override { return state_.queue.at(ReservationQueue::kHeadSlot); }
    int setlistSteps() const override { return state_.setlistSteps; }
    void reserveSetlistStep(const QString& inputText) override;
    void markSetlistLoaded() override { state_.setlistLoaded = true; }

    // Up/PageUp, Down/PageDown: the volume by `step` (the caller keeps it within 0..100).
    void changeVolume(int step);
    // Scroll Lock: the jukebox (a random song whenever the queue runs dry) on or off.
    void toggleJukebox();
    // F11/F12 and the web's change requests: the queue slot the next interrupt or cancel acts on.
    void selectSlot(int slot) { state_.selectedSlot = slot; }

    // The end of the show.
    // Ends the show (Esc confirmed, or the show window closed). Safe to call more than once.
    void endShow();
    // The program ends with the show on screen (the main window closed, "終了(&Q)"): the show
    // ends as the operator ends it, and its recovery file goes; the windows are the program's.
    void endWithProgram();
    bool ended() const { return ended_; }
    // Stops the show's own timers (not the bar's, the setlist's or the web poller's): for a
    // driver that runs one show after another in the same event loop and must not have a timer
    // of one fire in the next.
    void stopTimers();

Q_SIGNALS:
    void showEnded();

private:
    // The entry a web change's note names is in that slot (true for a change without one).
    bool noteEntryAt(int slot, const platform::RequestNoteFields& note) const;

    friend class ShowAssembly;
    friend bool waitUntilLoaded(ShowController& show, int boundMs);

    QTimer tmr_active;

    void onInputTextChanged();
    void reserve(int number);
    void reserveRandom();
    int drawRandomSong();
    // The catalogue's fields of `number` as a queue entry.
    QueueEntry catalogueEntry(int number, const QString& note) const;
    void acceptReservation(int slot);
    // Puts a new entry into the queue (not full) by the show's order; the slot it went to.
    int enqueue(QueueEntry entry);
    void readSettings();
    // The loader's catalogue is in: the show takes it over and says it is ready.
    void onCatalogueLoaded();
    // The loading's rest, one turn later: the restore, the setlist, the recovery file.
    void onLoadFinished();
    // The end: everything stops, the windows close.
    void finishEnd();
    // What every end does: the timers, the web requests and the setlist stop; a show that kept
    // its recovery file removes it and logs its end; the writer is drained.
    void stopShow();
    // The restore's first half (queue, switches), before the setlist loading.
    void applyRestore(const RecoveryState& state) { recovery_.applyRestore(state); }
    // Its second half: the entry in slot 0 goes on.
    void resumeRestored(const RecoveryState& state);
    // The show log cannot be written: the bar says so in red (after the loading, when it happens
    // during it).
    void tellLogFailure(const QString& text);

    player::VideoPlayer& gomMain_;
    MarqueeBar& bar_;
    ShowEnvironment env_;
    RunStage& stage_;
    NoSetlistRunner noSetlist_;
    SetlistRunner* setlist_ = &noSetlist_;

    ShowState state_;
    // First of what writes: the parts below hand it their files. The destructor ends it before
    // they go.
    platform::WriteQueue writes_;
    ShowLog log_;
    ShowListPublisher publisher_;
    WebRequestPoller webRequests_;
    ShowPlayback playback_;
    ShowRecoveryKeeper recovery_;
    QString input_;
    bool loading_ = false;  // from Process_Load until the setlist is loaded (or the show ended)
    bool ended_ = false;
    std::optional<RecoveryState> restore_;
    QString heldLogFailure_;  // the log failed while loading
    // Last: it goes first, so that nothing of a loading still running reaches a show half gone.
    ShowLoader loader_;
};

}  // namespace vemo::show
