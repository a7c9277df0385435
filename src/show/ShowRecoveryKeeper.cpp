#include "show/ShowRecoveryKeeper.h"

#include <algorithm>
#include <cmath>

#include "catalogue/SongCatalogue.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"

namespace vemo::show {

using player::PlayState;

namespace {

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
    tmr_recovery.setInterval(3000);
    connect(&tmr_recovery, &QTimer::timeout, this, &ShowRecoveryKeeper::onRecoveryTick);
}

RecoveryState ShowRecoveryKeeper::recoveryState() const
{
    RecoveryState r;
    const int count = state_.queue.count();
    r.slots.reserve(std::size_t(count) + 1);
    for (int slot = ReservationQueue::kStartedSlot; slot <= count; ++slot)
        r.slots.push_back(state_.queue.at(slot));
    const QueueEntry& zero = state_.queue.at(ReservationQueue::kStartedSlot);
    if (runner_->entryRunning()) {
        r.running = RecoveryState::Running::Setlist;
        r.setlistTag = runner_->entryTag();
    } else if (!zero.isEmpty() && isSongNumber(zero.number) && playback_.songLoaded() &&
               gomMain_.playState() != PlayState::Stopped) {
        r.running = RecoveryState::Running::Song;
        r.positionMs = std::max<qint64>(0, std::llround(gomMain_.position() * 1000.0));
    }
    r.volume = gomMain_.volume();
    r.jukeboxOn = state_.jukeboxOn;
    r.setlistSteps = state_.setlistSteps;
    r.setlistLoaded = state_.setlistLoaded;
    r.addRequest = webRequests_.addTaken();
    r.changeRequest = webRequests_.changeTaken();
    return r;
}

void ShowRecoveryKeeper::saveRecovery()
{
    if (!active_)
        return;
    std::optional<QByteArray> bytes = store_.bytesToWrite(recoveryState());
    if (!bytes)
        return;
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
    active_ = false;
    store_.forget();
    writes_.post([&store = store_] {
        store.removeFile();
        return Status{};
    });
    return true;
}

void ShowRecoveryKeeper::applyRestore(const RecoveryState& r)
{
    std::vector<QueueEntry> typed;
    for (int slot = ReservationQueue::kHeadSlot; slot <= state_.queue.count(); ++slot)
        typed.push_back(state_.queue.at(slot));
    state_.queue.clear();
    int slot = ReservationQueue::kStartedSlot;
    for (QueueEntry entry : r.slots) {
        // The recovery file keeps the names as text; the bytes on disk come from the catalogue.
        if (isSongNumber(entry.number) && state_.catalogue.fileName(entry.number) == entry.file)
            entry.fileBytes = state_.catalogue.fileBytes(entry.number);
        state_.queue.put(slot++, std::move(entry));
    }
    for (QueueEntry& entry : typed) {
        const int free = state_.queue.lowestFreeSlot();
        if (free == 0)
            break;
        state_.queue.put(free, std::move(entry));
    }
    state_.jukeboxOn = r.jukeboxOn;
    state_.setlistSteps = r.setlistSteps;
    if (r.volume >= 0)
        gomMain_.setVolume(r.volume);
    webRequests_.setTaken(r.addRequest, r.changeRequest);
}

void ShowRecoveryKeeper::resumeRestored(const RecoveryState& r)
{
    const QueueEntry zero = state_.queue.at(ReservationQueue::kStartedSlot);
    if (r.running == RecoveryState::Running::Song && isSongNumber(zero.number)) {
        playback_.resumeSong(zero, double(std::max<qint64>(0, r.positionMs - kResumeBackMs)) / 1000.0);
        return;
    }
    if (r.running == RecoveryState::Running::Setlist && !zero.isEmpty() && !isSongNumber(zero.number)) {
        runner_->resumeEntry(host_, r.setlistTag);
        // A show without setlist execution leaves the entry standing and says what it restored.
        if (runner_->entryRunning())
            return;
    }
    bar_.ShowBarMessage(QStringLiteral("復元 ＞ 予約") + QString::number(state_.queue.count()) +
                            QStringLiteral("曲を戻しました"),
                        colours::kWhite);
}

}  // namespace vemo::show
