/*
 * Turns the running show into a RecoveryState, hands its bytes to the writer queue, and puts such
 * a record back into a new show. Saving runs from recoveryState through the store, which decides
 * whether there is anything to write, to a queued task whose result comes back to recoveryWritten.
 * Restoring takes two calls in order: applyRestore rebuilds the queue and switches, then
 * resumeRestored sets slot 0 going and reports what applyRestore had to leave out. Two flags gate
 * the writing: active_ must be set and leftAlone_ must not be.
 */
#include "show/ShowRecoveryKeeper.h"

#include <algorithm>
#include <cmath>

#include "catalogue/SongCatalogue.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QHash>

namespace vemo::show {

using player::PlayState;

namespace {

// Both ends belong to the range. A non-empty entry outside it is treated here as a setlist entry,
// which has no file path and no playing position.
bool isSongNumber(int n) { return n >= catalogue::kFirstSongNumber && n <= catalogue::kLastSongNumber; }

}  // namespace

ShowRecoveryKeeper::ShowRecoveryKeeper(RecoveryStore& store, platform::WriteQueue& writes, ShowState& state,
                                       player::VideoPlayer& gomMain, MarqueeBar& bar, ShowPlayback& playback,
                                       WebRequestPoller& webRequests, SetlistHost& host, SetlistRunner& runner,
                                       QObject* parent)
    : QObject(parent),
      store_(store),
      writes_(writes),
      state_(state),
      gomMain_(gomMain),
      bar_(bar),
      playback_(playback),
      webRequests_(webRequests),
      host_(host),
      runner_(&runner)
{
    // Only the interval is set here; the timer stays idle until startTicking.
    tmr_recovery.setInterval(3000);
    connect(&tmr_recovery, &QTimer::timeout, this, &ShowRecoveryKeeper::onRecoveryTick);
}

// Although const, this may drop the mutable restoredPosition_, so a call can change what the next
// one reports.
RecoveryState ShowRecoveryKeeper::recoveryState() const
{
    RecoveryState r;
    const int count = state_.queue.count();
    r.slots.reserve(std::size_t(count) + 1);
    // Slot 0 goes in first, so an index into r.slots is also the slot number; applyRestore relies
    // on this.
    for (int slot = ReservationQueue::kStartedSlot; slot <= count; ++slot)
        r.slots.push_back(state_.queue.at(slot));
    const QueueEntry& zero = state_.queue.at(ReservationQueue::kStartedSlot);
    if (runner_->entryRunning()) {
        r.running = RecoveryState::Running::Setlist;
        r.setlistTag = runner_->entryTag();
    } else if (!zero.isEmpty() && isSongNumber(zero.number) && playback_.songLoaded() &&
               gomMain_.playState() != PlayState::Stopped) {
        r.running = RecoveryState::Running::Song;
        // The player counts in seconds and the record in whole milliseconds: 12.3456 becomes
        // 12346. A negative reading is stored as 0.
        r.positionMs = std::max<qint64>(0, std::llround(gomMain_.position() * 1000.0));
    }
    // A restored song reads 0 until the player has seeked to it, and a little less just after:
    // the file keeps the position restored until the song is played past it (or another song, a
    // replay or the stop key has taken its place).
    if (restoredPosition_) {
        // The entry alone could not tell a replay of the same song from the restored run, so the
        // start count must match too.
        const bool same = !runner_->entryRunning() && playback_.songOnAir() &&
                          playback_.songStarts() == restoredPosition_->songStarts && zero == restoredPosition_->entry;
        // With 95000 restored, playback begins at 92000 and the record stays at 95000; the first
        // reading above that drops the held position, and live readings are used again.
        if (!same || (r.running == RecoveryState::Running::Song && r.positionMs > restoredPosition_->positionMs)) {
            restoredPosition_.reset();
        } else {
            r.running = RecoveryState::Running::Song;
            r.positionMs = restoredPosition_->positionMs;
        }
    }
    // Runs parallel to r.slots: entries without a song file get an empty path, so the indexes
    // still match.
    r.slotPaths.reserve(r.slots.size());
    for (const QueueEntry& e : r.slots)
        r.slotPaths.push_back(isSongNumber(e.number) && !e.isEmpty() ? songFilePath(e) : QByteArray());
    r.volume = gomMain_.volume();
    r.jukeboxOn = state_.jukeboxOn;
    r.setlistSteps = state_.setlistSteps;
    r.setlistLoaded = state_.setlistLoaded;
    r.addRequest = webRequests_.addTaken();
    r.changeRequest = webRequests_.changeTaken();
    r.turns = state_.rotation.turns();
    r.lastRound = state_.rotation.lastRound();
    return r;
}

void ShowRecoveryKeeper::beginKeeping()
{
    active_ = true;
    if (leftAlone_)
        bar_.ShowBarMessage(QStringLiteral("復元 ＞ 前回の記録は次の起動まで残します（このショーは復元ファイルを書きません）"),
                            colours::kYellow);
}

void ShowRecoveryKeeper::saveRecovery()
{
    if (!active_ || leftAlone_)
        return;
    // The state is read and encoded on the calling thread, so the writer's task touches only the
    // finished bytes. No value means there is nothing to write.
    std::optional<QByteArray> bytes = store_.bytesToWrite(recoveryState());
    if (!bytes)
        return;
    // The task owns its bytes but holds the store by reference, so the store must outlive the
    // queued writes.
    writes_.post([&store = store_, bytes = std::move(*bytes)] { return store.writeBytes(bytes); },
                 [this](const Status& written) { recoveryWritten(written); });
}

void ShowRecoveryKeeper::recoveryWritten(const Status& written)
{
    store_.written(written);
    // Told once when writing starts failing and once when it works again, like the snapshot.
    if (!written.ok()) {
        if (!failing_) {
            failing_ = true;
            bar_.ShowBarMessage(QStringLiteral("エラー ＞ 復元ファイルを書き込めません：") +
                                    platform::nativePath(RecoveryStore::path()),
                                colours::kRed);
        }
    } else if (failing_) {
        failing_ = false;
    }
}

bool ShowRecoveryKeeper::endKeeping()
{
    tmr_recovery.stop();
    if (!active_)
        return false;
    // Cleared before the removal is queued, so a later saveRecovery cannot queue a write that
    // would bring the file back.
    active_ = false;
    if (leftAlone_)
        return true;
    store_.forget();
    writes_.post([&store = store_] {
        store.removeFile();
        return Status{};
    });
    return true;
}

QByteArray ShowRecoveryKeeper::songFilePath(const QueueEntry& e) const
{
    // Integer division gives the folder slot: 123456 / 10000 - 10 is 2. The entry's raw name bytes
    // are preferred, with the UTF-8 form of its name as the fallback.
    return state_.catalogue.folderBytesInSlot(e.number / 10000 - 10) + '/' +
           (e.fileBytes.isEmpty() ? e.file.toUtf8() : e.fileBytes);
}

QByteArray ShowRecoveryKeeper::cataloguePath(int number) const
{
    // The empty result never equals a recorded path, as applyRestore compares only non-empty ones.
    if (!state_.catalogue.occupied(number))
        return {};
    return state_.catalogue.folderBytesInSlot(number / 10000 - 10) + '/' + state_.catalogue.fileBytes(number);
}

void ShowRecoveryKeeper::applyRestore(const RecoveryState& r)
{
    restoreProblems_.clear();
    restoreCopy_.clear();
    for (const QString& line : r.damaged)
        restoreProblems_ << line + QStringLiteral("（読めない行）");
    std::optional<QHash<QByteArray, int>> byPath;  // today's songs by their file, built when needed
    std::vector<QueueEntry> restored;
    restored.reserve(r.slots.size());
    for (std::size_t i = 0; i < r.slots.size(); ++i) {
        QueueEntry entry = r.slots[i];
        const QByteArray recorded = r.slotPath(i);
        if (isSongNumber(entry.number) && !recorded.isEmpty()) {
            // The number still leading to the same file is the cheap case; only a mismatch needs
            // the search by path.
            if (cataloguePath(entry.number) != recorded) {
                if (!byPath) {
                    byPath.emplace();
                    // If two numbers lead to the same path, the one inserted last wins.
                    for (int n : state_.catalogue.occupiedNumbers())
                        if (isSongNumber(n))
                            byPath->insert(cataloguePath(n), n);
                }
                // 0 stands for not found.
                const int now = byPath->value(recorded, 0);
                if (now == 0) {
                    restoreProblems_ << entry.text() + entry.note + QStringLiteral("（曲のファイルがありません：") +
                                            platform::nativePath(platform::decodeText(recorded)) +
                                            QStringLiteral("）");
                    // A waiting song is left out; the song on air leaves slot 0 free.
                    if (i == 0)
                        restored.emplace_back();
                    continue;
                }
                entry.number = now;
            }
            // The name and bytes are taken from today's catalogue, under the number just settled.
            entry.file = state_.catalogue.fileName(entry.number);
            entry.fileBytes = state_.catalogue.fileBytes(entry.number);
        } else if (isSongNumber(entry.number) && state_.catalogue.fileName(entry.number) == entry.file) {
            // A file of a version that did not record paths: by number, as it was then.
            entry.fileBytes = state_.catalogue.fileBytes(entry.number);
        }
        restored.push_back(std::move(entry));
    }
    // The file as it was, before the show replaces it: the operator may want what was left out.
    if (!restoreProblems_.isEmpty()) {
        auto copy = store_.keepCopy(QDateTime::currentDateTime());
        restoreCopy_ = copy.ok() ? QStringLiteral("前回の記録：") + platform::nativePath(copy.value())
                                 : copy.message();
    }

    // Copied out before the queue is cleared. Slot 0 is not among them, as the restored record
    // supplies it.
    std::vector<QueueEntry> typed;
    for (int slot = ReservationQueue::kHeadSlot; slot <= state_.queue.count(); ++slot)
        typed.push_back(state_.queue.at(slot));
    state_.queue.clear();
    int slot = ReservationQueue::kStartedSlot;
    for (QueueEntry& entry : restored)
        state_.queue.put(slot++, std::move(entry));
    for (QueueEntry& entry : typed) {
        // 0 means the queue is full; the typed entries still left are then dropped.
        const int free = state_.queue.lowestFreeSlot();
        if (free == 0)
            break;
        state_.queue.put(free, std::move(entry));
    }
    state_.rotation.restore(r.turns, r.lastRound);
    // Needs both the restored rounds and the refilled queue, so it comes after them.
    if (state_.order == QueueOrder::Rotation)
        state_.rotation.assignMissingRounds(state_.queue);
    state_.jukeboxOn = r.jukeboxOn;
    state_.setlistSteps = r.setlistSteps;
    // A negative volume leaves the player's volume as it is.
    if (r.volume >= 0)
        gomMain_.setVolume(r.volume);
    webRequests_.setTaken(r.addRequest, r.changeRequest);
}

void ShowRecoveryKeeper::resumeRestored(const RecoveryState& r)
{
    const QueueEntry zero = state_.queue.at(ReservationQueue::kStartedSlot);
    bool resumed = false;
    if (r.running == RecoveryState::Running::Song && isSongNumber(zero.number)) {
        // Starts kResumeBackMs early but not before the beginning: 95000 gives 92.0 s, 2000 gives
        // 0.
        playback_.resumeSong(zero, double(std::max<qint64>(0, r.positionMs - kResumeBackMs)) / 1000.0);
        // The start count is read after resumeSong, so it is the one recoveryState will compare
        // with while this song is on air. The full recorded position is kept, not the earlier one
        // playback starts from.
        restoredPosition_ = RestoredPosition{zero, playback_.songStarts(), r.positionMs};
        resumed = true;
    } else if (r.running == RecoveryState::Running::Setlist && !zero.isEmpty() && !isSongNumber(zero.number)) {
        runner_->resumeEntry(host_, r.setlistTag);
        // A show without setlist execution leaves the entry standing and says what it restored.
        resumed = runner_->entryRunning();
    }
    // Also reached when nothing was running or slot 0 came back empty; the count is that of the
    // queue now, typed reservations included.
    if (!resumed)
        bar_.ShowBarMessage(QStringLiteral("復元 ＞ 予約") + QString::number(state_.queue.count()) +
                                QStringLiteral("曲を戻しました"),
                            colours::kWhite);
    // What was left out stands last, in red.
    if (!restoreProblems_.isEmpty())
        bar_.ShowBarMessage(QStringLiteral("復元 ＞ 戻せなかった予約：") + restoreProblems_.join(QStringLiteral("、")) +
                                QStringLiteral("（") + restoreCopy_ + QStringLiteral("）"),
                            colours::kRed);
}

}  // namespace vemo::show
