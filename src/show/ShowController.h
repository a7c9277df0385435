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
#include "show/ShowLog.h"
#include "show/ShowRecovery.h"
#include "show/ShowStage.h"
#include "show/ShowState.h"
#include "show/WebRequest.h"

namespace vemo::show {

// Key codes of the show's key table (the platform's virtual key codes).
namespace keys {
inline constexpr int kBackspace = 8;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kSpace = 32;
inline constexpr int kPageUp = 33;
inline constexpr int kPageDown = 34;
inline constexpr int kUp = 38;
inline constexpr int kDown = 40;
inline constexpr int kInsert = 45;
inline constexpr int kDelete = 46;
inline constexpr int kF1 = 112;
inline constexpr int kF2 = 113;
inline constexpr int kF4 = 115;
inline constexpr int kF5 = 116;
inline constexpr int kF6 = 117;
inline constexpr int kF9 = 120;
inline constexpr int kF10 = 121;
inline constexpr int kF11 = 122;
inline constexpr int kF12 = 123;
inline constexpr int kScrollLock = 145;
}  // namespace keys

// Maps a Qt key (Qt::Key) to the key code of the show's key table; 0 for keys the show ignores.
int showKeyCode(int qtKey);
// Keys whose action needs a second press (Esc, F4, F5, F9/Insert, F10/Delete). A key held down
// repeats itself; such repeats are no second press.
bool isConfirmationKey(int keyCode);

// Bar texts and list texts that more than one place builds.
QString twoDigits(int value);
// Echo of the input line ("入力中 ＞ " is not included); empty for texts that have no echo form.
QString inputEcho(const QString& text);
// Title of the reservation list: "[hh:mm:ss] list - vemo".
QString listClockTitle(const QTime& time);
// Why a file cannot be played, as the bar says it: "ファイルがありません", ...
QString failureText(player::PlaybackFailure reason);
// The online folder named by settings entry 5: backslashes read as "/", relative to the application
// folder, the default <app>/web/vemo when empty.
QString resolveOnlineFolder(const QString& setting);

class ShowController : public QObject, public PlaybackCycle {
    Q_OBJECT
public:
    ShowController(player::VideoPlayer& gomMain, MarqueeBar& bar, ShowEnvironment environment,
                   QObject* parent = nullptr);
    ~ShowController() override;

    void setStage(RunStage* stage) { stage_ = stage; }
    void setListWindow(ListWindow* list) { list_ = list; }
    void setSetlistRunner(SetlistRunner* runner) { setlist_ = runner; }

    ShowState& state() { return state_; }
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
    // Builds the catalogue, resets the queue, reports progress, loads the setlist.
    void Process_Load();
    bool loading() const { return loading_; }

    // The input line txt_input. Setting a different text raises the text-change handler.
    QString inputText() const { return input_; }
    void setInputText(const QString& text);

    // The queue.
    void Process_Input();
    void Process_Song_Top();
    void Process_Song_Del();
    // Refreshes the list window and rewrites the snapshot.
    void Process_List();
    // Path of the snapshot file pr_list.db.
    QString snapshotPath() const;
    // The two columns of the list window for the current queue.
    QString listColumn(int column) const;
    // The snapshot's entries for the current queue.
    std::vector<platform::SnapshotEntry> snapshotEntries() const;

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

    // The keyboard: the key-down handler with a key code of the show's key table.
    void onKeyDown(int keyCode);
    // A close request on the show window: while the show runs it asks like Esc, and a second
    // request (or Esc) while the question stands ends the show; during loading it ends the show
    // as soon as the loading returns.
    void onCloseRequest();
    // Ends the show (Esc confirmed, or the show window closed). Safe to call more than once.
    void endShow();
    bool ended() const { return ended_; }

    QTimer tmr_active;
    QTimer tmr_checker;
    QTimer tmr_margin;
    QTimer tmr_recovery;

Q_SIGNALS:
    void showEnded();

private:
    void onInputTextChanged();
    void reserve(int number);
    void reserveRandom();
    int drawRandomSong();
    // The catalogue's fields of `number` as a queue entry.
    QueueEntry catalogueEntry(int number, const QString& note) const;
    void acceptReservation(int slot);
    bool confirm(const QString& question, Colour colour);
    QString slotZeroText() const;
    QString entryText(int slot) const;
    void browse(bool forward);
    void pauseOrResume();
    void showPlayerAgain();
    void readSettings();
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
    ListWindow* list_ = nullptr;
    SetlistRunner* setlist_ = nullptr;

    ShowState state_;
    WebRequestPoller webRequests_;
    QString input_;
    bool intervalMark_ = false;
    bool loading_ = false;
    bool endPending_ = false;
    bool ended_ = false;
    bool snapshotFailing_ = false;  // the last write of the snapshot failed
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
};

}  // namespace vemo::show
