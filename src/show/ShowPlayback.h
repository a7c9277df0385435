#pragma once
// The playback cycle: the monitor (tmr_checker) watches gom_main for the end of what plays; when
// an entry waits in slot 1 the advertisement is held and the interval (tmr_margin) counts down to
// it, and the interval's end starts the song (a setlist entry goes to the setlist runner). It
// keeps the song on air, takes gom_main's failure reports (the song started last, or the
// advertisement) and does what the keys do to the song: pause, stop, replay. Its timers are its
// own; tests call their handlers in the order time would.
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "player/VideoPlayer.h"
#include "show/MarqueeBar.h"
#include "show/ShowList.h"
#include "show/ShowLog.h"
#include "show/ShowStage.h"
#include "show/ShowState.h"

namespace vemo::show {

// Why a file cannot be played, as the bar says it: "ファイルがありません", ...
QString failureText(player::PlaybackFailure reason);

class ShowPlayback : public QObject, public PlaybackCycle {
    Q_OBJECT
public:
    // What the cycle asks of the show around it.
    struct Hooks {
        // The show's loading runs (an advertisement failure is told after it).
        std::function<bool()> loading;
        // The show has ended (failure reports change nothing any more).
        std::function<bool()> ended;
        // The jukebox reserves a random song (999999 through the input line).
        std::function<void()> reserveRandomSong;
        // The local clock.
        std::function<QDateTime()> now;
        // The measured length of a song file in seconds (the media analysis), 0 when unknown.
        std::function<double(const QString& path)> measuredLength;
    };

    // A song ended early when its file ended before this share of its length ...
    static constexpr double kEarlyEndShare = 0.9;
    // ... and more than this many seconds before its end.
    static constexpr double kEarlyEndSeconds = 5.0;
    // The song's file ended at `endedAt` seconds of `length` (0: unknown): far before its end?
    static bool endedEarly(double endedAt, double length);

    // `host` is the show as the setlist runner sees it; `runner` the setlist execution (or the
    // stand-in of a show without one).
    ShowPlayback(player::VideoPlayer& gomMain, MarqueeBar& bar, ShowState& state, ShowLog& log,
                 ShowListPublisher& publisher, RunStage& stage, SetlistHost& host, SetlistRunner& runner,
                 Hooks hooks, QObject* parent = nullptr);
    ~ShowPlayback() override;

    // The setlist execution refers to the show, so it is handed in once both exist.
    void setSetlistRunner(SetlistRunner& runner) { runner_ = &runner; }

    void onCheckerTick();  // tmr_checker, 500 ms
    void onMarginTick();   // tmr_margin, 5000 ms
    // The monitor starts (the show opens, a reservation is accepted).
    void startMonitor() { tmr_checker.start(); }
    // A reservation was accepted: the monitor starts, unless a setlist entry is on screen (its
    // end switches it on and the new song follows after the usual interval, instead of starting
    // hidden behind the text).
    void wakeMonitor();
    bool monitorRunning() const { return tmr_checker.isActive(); }
    // Set while an interval is scheduled (the tag of tmr_margin).
    bool intervalMark() const { return intervalMark_; }
    bool intervalRunning() const { return tmr_margin.isActive(); }
    // The interval's time left in ms (0: none).
    int intervalMsLeft() const { return tmr_margin.isActive() ? tmr_margin.remainingTime() : 0; }
    // Both timers stop (the show ends, or its loading failed).
    void stop();

    // PlaybackCycle: the setlist execution's hold on the cycle.
    void ShowBarMessage(const QString& text, Colour colour) override { bar_.ShowBarMessage(text, colour); }
    void setCycleTimers(bool on) override;
    // Takes the entry in slot 1 out of the queue into slot 0 and refreshes the list.
    void takeHead() override;
    const QueueEntry& slotZero() const override { return state_.queue.at(ReservationQueue::kStartedSlot); }
    QDateTime now() const override { return hooks_.now(); }

    // The song started last and not yet ended (nullopt: none).
    const std::optional<QueueEntry>& songOnAir() const { return songOnAir_; }
    // Counts the songs put on air (started, resumed after a crash, or replayed from the top): a
    // change tells that what plays is no longer what an earlier look saw.
    quint64 songStarts() const { return songStarts_; }
    // The song on air is logged as started once the player has begun its file (a file that fails
    // to open never is); the monitor looks at every tick.
    void noteSongBegun();
    // The song on air could not be played: logged as failed with the reason (the player's).
    void songFailed(const QString& reason);
    // The song on air ends: finished, or skipped with a reason.
    void endSongOnAir(ShowLogEvent event, const QString& reason = {});
    // The player has come to the end of the song on air by itself: finished, or, when its file
    // ended far before its length (the media analysis', else the one its container states),
    // logged as ended early and told on the bar in yellow, which stays while the interval is
    // announced.
    void songReachedEnd();
    // A restored show: `entry` (in slot 0) plays again from `seconds`.
    void resumeSong(const QueueEntry& entry, double seconds);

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
    // The loading is over: an advertisement failure it held back is told now.
    void tellHeldAdvertFailure();
    // Stop, MediaFile = advertisement, Play, Stop: the advertisement is loaded and held.
    void holdAdvert();
    // A song (not the advertisement) is loaded in gom_main.
    bool songLoaded() const;
    // The held advertisement is what the show presents: loaded, running, no song loaded and no
    // setlist entry (text or start wait) in progress.
    bool advertisementShowing() const;

    // What the keys do to the song.
    // F2: a playing song pauses (hidden behind the pause sign), a paused one goes on.
    void pauseOrResume();
    // F4: the song on air stops; the monitor goes on with the queue.
    void stopSong();
    // F5: the song in slot 0 starts again from its beginning.
    void replaySong();

private:
    // The bar still shows the text of the song that failed (or ended early) last.
    bool failureStanding() const;
    // The file of a song entry under movies/.
    QString songPath(const QueueEntry& entry) const;
    // gom_main gets the song file of `entry` (the file the failure reports are matched with).
    void loadSong(const QueueEntry& entry);
    QString slotZeroText() const;
    void showPlayerAgain();

    QTimer tmr_checker;
    QTimer tmr_margin;

    player::VideoPlayer& gomMain_;
    MarqueeBar& bar_;
    ShowState& state_;
    ShowLog& log_;
    ShowListPublisher& publisher_;
    RunStage& stage_;
    SetlistHost& host_;
    SetlistRunner* runner_;
    Hooks hooks_;

    bool intervalMark_ = false;
    std::optional<QueueEntry> songOnAir_;
    quint64 songStarts_ = 0;
    bool songBegun_ = false;  // the song on air is logged as started
    QString startedSongPath_;  // the song file the interval end gave gom_main last
    int startedSongNumber_ = 0;
    QString failureText_;  // the bar's text of the last song that failed or ended early
    bool advertFailureTold_ = false;
    std::optional<player::PlaybackFailure> advertFailurePending_;  // failed while loading
};

}  // namespace vemo::show
