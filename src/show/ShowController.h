#pragma once
// The show's logic: loading, the reservation queue, the list refresh and snapshot, the playback
// cycle and the keyboard. It includes no widget header: the windows reach it through RunStage,
// ListWindow and the marquee bar's logic, and drive its timers and key handlers.
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "platform/QueueSnapshot.h"
#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"
#include "show/ShowList.h"
#include "show/ShowLoader.h"
#include "show/ShowLog.h"
#include "show/ShowRecovery.h"
#include "show/ShowStage.h"
#include "show/ShowState.h"
#include "show/WebRequest.h"

namespace vemo::show {

// Bar texts and list texts that more than one place builds.
QString twoDigits(int value);
// Echo of the input line ("入力中 ＞ " is not included); empty for texts that have no echo form.
QString inputEcho(const QString& text);
// Why a file cannot be played, as the bar says it: "ファイルがありません", ...
QString failureText(player::PlaybackFailure reason);
// The online folder named by settings entry 5: backslashes read as "/", relative to the application
// folder, the default <app>/web/vemo when empty.
QString resolveOnlineFolder(const QString& setting);

class ShowController : public QObject, public SetlistHost {
    Q_OBJECT
public:
    ShowController(player::VideoPlayer& gomMain, MarqueeBar& bar, ShowEnvironment environment,
                   QObject* parent = nullptr);
    ~ShowController() override;

    void setStage(RunStage* stage) { stage_ = stage; }
    void setListWindow(ListWindow* list) { publisher_.setListWindow(list); }
    void setSetlistRunner(SetlistRunner* runner) { setlist_ = runner; }

    // What the show holds, to read; it changes only through the show's operations (tests and fuzz
    // targets that need a state no operation reaches use ShowAssembly::setUpState).
    const ShowState& state() const { return state_; }
    player::VideoPlayer& gomMain() { return gomMain_; }
    MarqueeBar& bar() { return bar_; }
    RunStage* stage() { return stage_; }
    const ShowEnvironment& environment() const { return env_; }
    // Reservations from the web (tmr_online_checker), taken in once the setlist is loaded.
    WebRequestPoller& webRequests() { return webRequests_; }

    // The recovery file (default: system/recovery.txt on disk). It is written from the end of the
    // loading on, at every change of the queue, the volume and the jukebox switch, and by
    // tmr_recovery with the playing position; removed when the show ends as the operator ends it.
    void setRecoveryStore(RecoveryStore* store) { recovery_ = store ? store : &defaultRecovery_; }
    RecoveryStore& recoveryStore() { return *recovery_; }
    // The operator chose to go on with the show a crash ended: the loading restores this state
    // after the catalogue (the queue, volume, jukebox, setlist progress) and starts the entry in
    // slot 0 again where it stood.
    void restoreOnLoad(RecoveryState state) { restore_ = std::move(state); }
    // What the recovery file holds for the show as it stands.
    RecoveryState recoveryState() const;
    void saveRecovery();
    // tmr_recovery, 3000 ms: the playing position (and a setlist entry's tag) brought up to date.
    void onRecoveryTick();
    // The program ends with the show on screen (the main window closed, "終了(&Q)"): the show
    // ends as the operator ends it, and its recovery file goes.
    void endWithProgram();
    // The show log (system/show_log.txt): songs started, finished, skipped and failed, the
    // advertisement, setlist entries, the show's start and end.
    ShowLog& showLog() { return log_; }
    // The song on air could not be played: logged as failed with the reason (the player's).
    void songFailed(const QString& reason);
    // The song started last and not yet ended (nullopt: none).
    const std::optional<QueueEntry>& songOnAir() const { return songOnAir_; }

    // How far before the recorded position a restored song starts again.
    static constexpr qint64 kResumeBackMs = 3000;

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

    // The playback cycle.
    void onCheckerTick();  // tmr_checker, 500 ms
    void onMarginTick();   // tmr_margin, 5000 ms
    // Set while an interval is scheduled (the tag of tmr_margin).
    bool intervalMark() const { return intervalMark_; }
    // PlaybackCycle: the setlist execution's hold on the cycle.
    void ShowBarMessage(const QString& text, Colour colour) override { bar_.ShowBarMessage(text, colour); }
    void setCycleTimers(bool on) override;
    // Takes the entry in slot 1 out of the queue into slot 0 and refreshes the list.
    void takeHead() override;
    const QueueEntry& slotZero() const override { return state_.queue.at(ReservationQueue::kStartedSlot); }
    QDateTime now() const override { return env_.now(); }
    // SetlistHost: the setlist's loading and its entries.
    catalogue::SongCatalogue& showCatalogue() override { return state_.catalogue; }
    QString advertPath() const override { return state_.advertPath; }
    const QueueEntry& headEntry() const override { return state_.queue.at(ReservationQueue::kHeadSlot); }
    int setlistSteps() const override { return state_.setlistSteps; }
    void reserveSetlistStep(const QString& inputText) override;
    void markSetlistLoaded() override { state_.setlistLoaded = true; }
    // gom_main reports a file it could not play: the song started last, or the advertisement.
    // Reports of any other file (one replaced in the meantime) change nothing.
    void onPlayerFailure(const QString& path, player::PlaybackFailure reason);
    // The song started last (slot 0) cannot be played: the bar says so in red at once, with the
    // song and the reason; the entry leaves slot 0, the list and the snapshot; the monitor goes on
    // with the next entry after the usual interval (its announcement leaves the error standing).
    void Process_Song_Failed(const QueueEntry& entry, player::PlaybackFailure reason);
    // The advertisement cannot be played: the operator is told once per show (after the loading,
    // when it fails during it); the intervals go on without it.
    void Process_Advert_Failed(player::PlaybackFailure reason);
    // Stop, MediaFile = advertisement, Play, Stop: the advertisement is loaded and held.
    void holdAdvert();
    // A song (not the advertisement) is loaded in gom_main.
    bool songLoaded() const;
    // The held advertisement is what the show presents: loaded, running, no song loaded and no
    // setlist entry (text or start wait) in progress.
    bool advertisementShowing() const;

    // What the keys do (ShowKeys asks first where a key needs a second press).
    // F2: a playing song pauses (hidden behind the pause sign), a paused one goes on.
    void pauseOrResume();
    // F4: the song on air stops; the monitor goes on with the queue.
    void stopSong();
    // F5: the song in slot 0 starts again from its beginning.
    void replaySong();
    // Up/PageUp, Down/PageDown: the volume by `step` (the caller keeps it within 0..100).
    void changeVolume(int step);
    // Scroll Lock: the jukebox (a random song whenever the queue runs dry) on or off.
    void toggleJukebox();
    // F11/F12 and the web's change requests: the queue slot the next interrupt or cancel acts on.
    void selectSlot(int slot) { state_.selectedSlot = slot; }
    // Ends the show (Esc confirmed, or the show window closed). Safe to call more than once.
    void endShow();
    bool ended() const { return ended_; }

    // The timers run only inside the show; tests call their handlers in the order time would.
    // The monitor (tmr_checker) watches the player for the end of what plays.
    void startMonitor() { tmr_checker.start(); }
    bool monitorRunning() const { return tmr_checker.isActive(); }
    // The interval (tmr_margin) counts down to the next entry; its time left in ms (0: none).
    bool intervalRunning() const { return tmr_margin.isActive(); }
    int intervalMsLeft() const { return tmr_margin.isActive() ? tmr_margin.remainingTime() : 0; }
    // Stops the show's own timers (not the bar's, the setlist's or the web poller's): for a
    // driver that runs one show after another in the same event loop and must not have a timer
    // of one fire in the next.
    void stopTimers();

Q_SIGNALS:
    void showEnded();

private:
    friend class ShowAssembly;
    friend bool waitUntilLoaded(ShowController& show, int boundMs);

    QTimer tmr_active;
    QTimer tmr_checker;
    QTimer tmr_margin;
    QTimer tmr_recovery;

    void onInputTextChanged();
    void reserve(int number);
    void reserveRandom();
    int drawRandomSong();
    // The catalogue's fields of `number` as a queue entry.
    QueueEntry catalogueEntry(int number, const QString& note) const;
    void acceptReservation(int slot);
    QString slotZeroText() const;
    void showPlayerAgain();
    void readSettings();
    // The loader's catalogue is in: the show takes it over and says it is ready.
    void onCatalogueLoaded();
    // The loading's rest, one turn later: the restore, the setlist, the recovery file.
    void onLoadFinished();
    void finishEnd();
    // The bar still shows the text of the song that failed last.
    bool failureStanding() const;
    // The restore's first half (queue, switches), before the setlist loading.
    void applyRestore(const RecoveryState& state);
    // Its second half: the entry in slot 0 goes on.
    void resumeRestored(const RecoveryState& state);
    // The song on air ends: finished, or skipped with a reason.
    void endSongOnAir(ShowLogEvent event, const QString& reason = {});
    // The file of a song entry under movies/.
    QString songPath(const QueueEntry& entry) const;

    player::VideoPlayer& gomMain_;
    MarqueeBar& bar_;
    ShowEnvironment env_;
    RunStage* stage_ = nullptr;
    SetlistRunner* setlist_ = nullptr;

    ShowState state_;
    ShowListPublisher publisher_{state_, bar_, env_, [this] { saveRecovery(); }};
    WebRequestPoller webRequests_;
    QString input_;
    bool intervalMark_ = false;
    bool loading_ = false;  // from Process_Load until the setlist is loaded (or the show ended)
    bool ended_ = false;
    QString startedSongPath_;       // the song file the interval end gave gom_main last
    int startedSongNumber_ = 0;
    QString failureText_;           // the bar's text of the last song that failed
    bool advertFailureTold_ = false;
    std::optional<player::PlaybackFailure> advertFailurePending_;  // failed while loading
    RecoveryStore defaultRecovery_;
    RecoveryStore* recovery_ = &defaultRecovery_;
    std::optional<RecoveryState> restore_;
    bool recoveryActive_ = false;   // the show writes the recovery file (from the end of loading on)
    bool recoveryFailing_ = false;  // the last write of the recovery file failed
    ShowLog log_;
    std::optional<QueueEntry> songOnAir_;
    // Last: it goes first, so that nothing of a loading still running reaches a show half gone.
    ShowLoader loader_;
};

}  // namespace vemo::show
