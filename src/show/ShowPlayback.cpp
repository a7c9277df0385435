#include "show/ShowPlayback.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <utility>

#include "analysis/AnalyzeCommand.h"
#include "catalogue/SongCatalogue.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "platform/Format.h"

namespace vemo::show {

using player::PlayState;

namespace {

const QString kNoReservations = QStringLiteral("予約がありません");
const QString kPauseSign = QStringLiteral("Ｐ　Ａ　Ｕ　Ｓ　Ｅ");

// Both bounds are included. An entry with a number outside them is treated as a setlist entry.
bool isSongNumber(int n) { return n >= catalogue::kFirstSongNumber && n <= catalogue::kLastSongNumber; }

}  // namespace

QString failureText(player::PlaybackFailure reason)
{
    // There is no default, so a compiler can warn about a new enumerator. Broken shares the text
    // after the switch with any value not listed.
    switch (reason) {
    case player::PlaybackFailure::Missing: return QStringLiteral("ファイルがありません");
    case player::PlaybackFailure::Empty: return QStringLiteral("ファイルが空です");
    case player::PlaybackFailure::Unreadable: return QStringLiteral("ファイルを読み込めません");
    case player::PlaybackFailure::NotMedia: return QStringLiteral("動画ファイルではありません");
    case player::PlaybackFailure::Broken: break;
    }
    return QStringLiteral("ファイルが壊れています");
}

// The objects passed by reference must outlive this one. The hooks are called without a check, so
// all four have to be set. No timer starts here; startMonitor, wakeMonitor or setCycleTimers does
// that.
ShowPlayback::ShowPlayback(player::VideoPlayer& gomMain, MarqueeBar& bar, ShowState& state, ShowLog& log,
                           ShowListPublisher& publisher, RunStage& stage, SetlistHost& host, SetlistRunner& runner,
                           Hooks hooks, QObject* parent)
    : QObject(parent),
      gomMain_(gomMain),
      bar_(bar),
      state_(state),
      log_(log),
      publisher_(publisher),
      stage_(stage),
      host_(host),
      runner_(&runner),
      hooks_(std::move(hooks))
{
    tmr_checker.setInterval(500);
    tmr_margin.setInterval(5000);
    // The next song starts 5 s after the monitor noticed the end: Qt's default (coarse) timers may
    // fire 5 % late, a quarter of a second on the interval.
    tmr_checker.setTimerType(Qt::PreciseTimer);
    tmr_margin.setTimerType(Qt::PreciseTimer);
    connect(&tmr_checker, &QTimer::timeout, this, &ShowPlayback::onCheckerTick);
    connect(&tmr_margin, &QTimer::timeout, this, &ShowPlayback::onMarginTick);
    gomMain_.setFailureHandler(
        [this](const QString& path, player::PlaybackFailure reason) { onPlayerFailure(path, reason); });
}

// The handler captures this object, so it is taken away before the player could call into a
// destroyed one.
ShowPlayback::~ShowPlayback() { gomMain_.setFailureHandler({}); }

// ---------------------------------------------------------------------------------------------
// The cycle

bool ShowPlayback::songLoaded() const { return gomMain_.mediaFile() != state_.advertPath; }

bool ShowPlayback::advertisementShowing() const
{
    // The player alone cannot tell: the advertisement is also its file while the show loads, after
    // it has ended, and behind a setlist text.
    return !hooks_.loading() && !hooks_.ended() && !songLoaded() && !runner_->entryRunning();
}

void ShowPlayback::holdAdvert()
{
    gomMain_.stop();
    gomMain_.setAudioCard(QString());
    gomMain_.setMediaFile(state_.advertPath);
    gomMain_.play();
    gomMain_.stop();
}

void ShowPlayback::wakeMonitor()
{
    if (!runner_->entryRunning())
        tmr_checker.start();
}

void ShowPlayback::onCheckerTick()
{
    noteSongBegun();
    if (gomMain_.playState() != PlayState::Stopped)
        return;
    // The song on air has reached its end.
    songReachedEnd();
    const QueueEntry& head = state_.queue.at(ReservationQueue::kHeadSlot);
    if (!head.isEmpty()) {
        if (intervalMark_)
            return;
        intervalMark_ = true;
        tmr_margin.start();
        holdAdvert();
        log_.advertisement();
        if (failureStanding())
            return;
        if (isSongNumber(head.number))
            bar_.ShowBarMessage(QStringLiteral("５秒後に再生します...") + head.text() + head.note, colours::kWhite);
        else
            bar_.ShowBarMessage(QStringLiteral("Next ... Setlist information"), colours::kWhite);
        return;
    }

    tmr_checker.stop();
    if (bar_.idleMark()) {
        if (!failureStanding())
            bar_.ShowBarMessage(kNoReservations, colours::kWhite);
        // The reserver notes go too: slot 0 is listed in the snapshot and must not name the
        // reserver of a song that is gone.
        state_.queue.clear();
        publisher_.Process_List();
        if (state_.jukeboxOn)
            hooks_.reserveRandomSong();
    }
    holdAdvert();
    // The snapshot goes with the empty queue; a song the jukebox has just reserved keeps it.
    if (state_.queue.count() == 0)
        publisher_.removeSnapshot();
}

void ShowPlayback::onMarginTick()
{
    tmr_margin.stop();
    intervalMark_ = false;
    const QueueEntry& head = state_.queue.at(ReservationQueue::kHeadSlot);
    if (head.isEmpty())
        return;
    if (isSongNumber(head.number)) {
        bar_.ShowBarMessage(QStringLiteral("再生 ＞ ") + head.text() + head.note, colours::kWhite);
        endSongOnAir(ShowLogEvent::Finish);
        songOnAir_ = head;
        ++songStarts_;
        songBegun_ = false;  // logged once the player has begun the file (noteSongBegun)
        loadSong(head);
        gomMain_.play();
        takeHead();
        return;
    }
    log_.setlistEntry(head);
    // The runner takes the entry out of the queue (a show without one skips it).
    runner_->startEntry(host_);
}

void ShowPlayback::setCycleTimers(bool on)
{
    // The margin timer starts without intervalMark_ being set. If the player is stopped and an
    // entry waits, the first checker tick, at 0.5 s, sets the mark and restarts the interval, so
    // the entry starts after about 5.5 s.
    if (on) {
        tmr_checker.start();
        tmr_margin.start();
    } else {
        stop();
    }
}

void ShowPlayback::stop()
{
    tmr_checker.stop();
    tmr_margin.stop();
}

void ShowPlayback::takeHead()
{
    state_.rotation.started(state_.queue.at(ReservationQueue::kHeadSlot));
    state_.queue.takeHead();
    publisher_.Process_List();
}

// ---------------------------------------------------------------------------------------------
// The song on air

void ShowPlayback::noteSongBegun()
{
    // The song's own file: the advertisement held after it has begun too.
    if (songOnAir_ && !songBegun_ && gomMain_.mediaFile() == startedSongPath_ && gomMain_.fileBegun()) {
        songBegun_ = true;
        log_.songStarted(*songOnAir_);
    }
}

void ShowPlayback::endSongOnAir(ShowLogEvent event, const QString& reason)
{
    if (!songOnAir_)
        return;
    // A song that began and ended between two ticks of the monitor was played all the same.
    if (event != ShowLogEvent::Fail)
        noteSongBegun();
    const QueueEntry song = *std::exchange(songOnAir_, std::nullopt);
    log_.append(event, song, reason);
}

bool ShowPlayback::endedEarly(double endedAt, double length)
{
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(endedAt))
        return false;
    const double at = std::max(0.0, endedAt);
    return at < length * kEarlyEndShare && length - at > kEarlyEndSeconds;
}

void ShowPlayback::songReachedEnd()
{
    if (!songOnAir_)
        return;
    noteSongBegun();
    // Only a file that began and is still the one on air: a file that never began failed, and
    // its failure report says so.
    if (!songBegun_ || gomMain_.mediaFile() != startedSongPath_) {
        endSongOnAir(ShowLogEvent::Finish);
        return;
    }
    const double endedAt = gomMain_.position();
    double length = hooks_.measuredLength ? hooks_.measuredLength(startedSongPath_) : 0.0;
    if (!(length > 0))
        length = gomMain_.statedLength();
    if (!endedEarly(endedAt, length)) {
        endSongOnAir(ShowLogEvent::Finish);
        return;
    }
    const QueueEntry song = *songOnAir_;
    const QString times = analysis::formatDuration(endedAt) + QStringLiteral(" / ") + analysis::formatDuration(length);
    endSongOnAir(ShowLogEvent::EarlyEnd, QStringLiteral("途中で終了 ") + times);
    failureText_ = QStringLiteral("途中で終了しました ＞ ") + song.text() + song.note + QStringLiteral("（") + times +
                   QStringLiteral("）");
    bar_.ShowBarMessage(failureText_, colours::kYellow);
}

void ShowPlayback::songFailed(const QString& reason) { endSongOnAir(ShowLogEvent::Fail, reason); }

QString ShowPlayback::songPath(const QueueEntry& entry) const
{
    // The file by the bytes of its folder's and its own name: two names shown alike are two files.
    const QByteArray file = entry.fileBytes.isEmpty() ? entry.file.toUtf8() : entry.fileBytes;
    // The folder slot comes from the number by integer division: 123456 gives 12, less 10 is slot
    // 2.
    return platform::pathText(platform::fileSystemPath(platform::appPath(QStringLiteral("movies"))) + '/' +
                              state_.catalogue.folderBytesInSlot(entry.number / 10000 - 10) + '/' + file);
}

void ShowPlayback::loadSong(const QueueEntry& entry)
{
    startedSongPath_ = songPath(entry);
    startedSongNumber_ = entry.number;
    // A song without a picture plays over a card with its number and title.
    gomMain_.setAudioCard(platform::displayNumber(entry.number) + u'\n' + entry.title);
    gomMain_.setMediaFile(startedSongPath_);
}

void ShowPlayback::resumeSong(const QueueEntry& entry, double seconds)
{
    songOnAir_ = entry;
    ++songStarts_;
    songBegun_ = true;  // its start was logged before the crash
    bar_.ShowBarMessage(QStringLiteral("再生 ＞ ") + entry.text() + entry.note, colours::kWhite);
    loadSong(entry);
    gomMain_.playFrom(seconds);
}

// ---------------------------------------------------------------------------------------------
// Failures

bool ShowPlayback::failureStanding() const { return !failureText_.isEmpty() && bar_.text() == failureText_; }

void ShowPlayback::onPlayerFailure(const QString& path, player::PlaybackFailure reason)
{
    if (hooks_.ended())
        return;
    if (path == state_.advertPath) {
        Process_Advert_Failed(reason);
        return;
    }
    const QueueEntry& started = state_.queue.at(ReservationQueue::kStartedSlot);
    // The path must be that of the song loaded last, and slot 0 must still hold its number. A
    // second report of the same failure is dropped too, as the first one cleared the path.
    if (startedSongPath_.isEmpty() || path != startedSongPath_ || started.number != startedSongNumber_)
        return;
    Process_Song_Failed(started, reason);
}

void ShowPlayback::Process_Song_Failed(const QueueEntry& entry, player::PlaybackFailure reason)
{
    const QueueEntry failed = entry;  // `entry` may be the slot that is cleared below
    songFailed(failureText(reason));
    startedSongPath_.clear();
    startedSongNumber_ = 0;
    // Kept exactly as the bar gets it: failureStanding compares the two texts, and while they are
    // equal the checker's announcements stay off the bar.
    failureText_ = QStringLiteral("再生できません ＞ ") + failed.text() + failed.note + QStringLiteral("（") +
                   failureText(reason) + QStringLiteral("）");
    bar_.ShowBarMessage(failureText_, colours::kRed);
    // Slot 0 is emptied only if it still holds the failed song; another entry there is left alone.
    if (state_.queue.at(ReservationQueue::kStartedSlot).number == failed.number) {
        state_.queue.put(ReservationQueue::kStartedSlot, QueueEntry{});
        publisher_.Process_List();
    }
    // The monitor sees the player stopped and goes on with the queue.
    if (!tmr_checker.isActive())
        wakeMonitor();
}

void ShowPlayback::Process_Advert_Failed(player::PlaybackFailure reason)
{
    if (advertFailureTold_)
        return;
    // Only stored for now; a further failure during the loading replaces the reason.
    if (hooks_.loading()) {
        advertFailurePending_ = reason;
        return;
    }
    advertFailureTold_ = true;
    advertFailurePending_.reset();
    bar_.ShowBarMessage(QStringLiteral("エラー ＞ 広告動画を再生できません（") + failureText(reason) +
                            QStringLiteral("）：") + platform::nativePath(state_.advertPath),
                        colours::kRed);
}

void ShowPlayback::tellHeldAdvertFailure()
{
    // Has to be called once the loading hook says false, otherwise the failure is just stored
    // again.
    if (advertFailurePending_)
        Process_Advert_Failed(*advertFailurePending_);
}

// ---------------------------------------------------------------------------------------------
// What the keys do to the song

QString ShowPlayback::slotZeroText() const { return slotZero().text(); }

void ShowPlayback::showPlayerAgain()
{
    // Only a hidden player has the pause sign in its place, so the stage text is left alone
    // otherwise.
    if (!gomMain_.isVisible()) {
        gomMain_.setVisible(true);
        stage_.setLoadingText(QString());
    }
}

void ShowPlayback::pauseOrResume()
{
    // A stopped player matches neither branch, so the key does nothing then.
    const PlayState playState = gomMain_.playState();
    if (playState == PlayState::Playing) {
        bar_.ShowBarMessage(QStringLiteral("一時停止 ＞ ") + slotZeroText(), colours::kWhite);
        gomMain_.pause();
        gomMain_.setVisible(false);
        stage_.setLoadingText(kPauseSign);
    } else if (playState == PlayState::Paused) {
        bar_.ShowBarMessage(QStringLiteral("再生 ＞ ") + slotZeroText(), colours::kWhite);
        gomMain_.setVisible(true);
        gomMain_.play();
        stage_.setLoadingText(QString());
    }
}

void ShowPlayback::stopSong()
{
    // Ended as a skip first, so the checker has no song left to log as finished when it sees the
    // player stopped.
    endSongOnAir(ShowLogEvent::Skip, QStringLiteral("停止(F4)"));
    gomMain_.stop();
    showPlayerAgain();
    publisher_.Process_List();
}

void ShowPlayback::replaySong()
{
    bar_.ShowBarMessage(QStringLiteral("再生 ＞ ") + slotZeroText(), colours::kWhite);
    if (songOnAir_) {
        endSongOnAir(ShowLogEvent::Skip, QStringLiteral("リプレイ(F5)"));
        songOnAir_ = slotZero();
        ++songStarts_;
        songBegun_ = false;
    }
    showPlayerAgain();
    gomMain_.stop();
    gomMain_.play();
}

}  // namespace vemo::show
