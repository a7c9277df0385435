/*
 * Keeps the fake player's timing without a running timer: starting or resuming a file stores the
 * clock time at which it ends, pausing turns that into playing time left, and playState() changes
 * Playing to Stopped once it is read at or past the end. stop() and the timed position() ask
 * playState() first, so an end already reached counts before they act. The other fakes store or
 * forward what they are told.
 */
#include "support/ShowStageFakes.h"

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>

namespace vemo::show::test {

using player::PlayState;

void FakePlayer::record(const QString& call)
{
    if (recording)
        calls << call;
}

void FakePlayer::setMediaFile(const QString& path)
{
    media = path;
    state = PlayState::Stopped;
    begun = false;
    record(QStringLiteral("MediaFile ") + path);
    if (loaded)
        loaded(path);
}

bool FakePlayer::refusedToOpen()
{
    if (!opens || opens(media))
        return false;
    ++failedOpens;
    return true;
}

void FakePlayer::play()
{
    record(QStringLiteral("Play"));
    if (state == PlayState::Playing)
        return;
    // Resuming is not a new start, so `starts` stays as it is. A 10000 ms file started at 0 and
    // paused at 4000 has 6000 left; resumed at 9000 it ends at 15000.
    if (state == PlayState::Paused) {
        state = PlayState::Playing;
        endsAt_ = left_ < 0 ? -1 : nowMs() + left_;
        return;
    }
    if (refusedToOpen()) {
        // The lambda holds a weak token because the player may be destroyed before the event loop
        // runs it, and its own copy of the path because `media` may have changed by then.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [alive = std::weak_ptr<bool>(life_.alive), this, path = media] {
                               if (alive.lock() && failureHandler)
                                   failureHandler(path, player::PlaybackFailure::Broken);
                           });
        return;
    }
    state = PlayState::Playing;
    begun = true;
    endsAt_ = duration ? nowMs() + duration(media) : -1;
    if (isSong())
        songEndedAt = -1;
    ++starts;
}

void FakePlayer::stop()
{
    record(QStringLiteral("Stop"));
    // Reading through playState() keeps the true end: a song that ran out at 5000 and is stopped
    // at 8000 keeps 5000.
    if (playState() == PlayState::Playing && isSong())
        songEndedAt = nowMs();
    state = PlayState::Stopped;
}

void FakePlayer::pause()
{
    record(QStringLiteral("Pause"));
    if (state != PlayState::Playing)
        return;
    state = PlayState::Paused;
    left_ = endsAt_ < 0 ? -1 : endsAt_ - nowMs();
}

PlayState FakePlayer::playState() const
{
    if (state == PlayState::Playing && endsAt_ >= 0 && nowMs() >= endsAt_) {
        state = PlayState::Stopped;  // the end of the file
        if (isSong())
            songEndedAt = endsAt_;
    }
    return state;
}

double FakePlayer::position() const
{
    if (!duration)
        return pos;
    if (playState() == PlayState::Stopped)
        return 0;
    // `state` is current here because playState() has just settled it. With 10000 ms in all and
    // 6000 left, the result is 4.0 seconds.
    const qint64 left = state == PlayState::Paused ? left_ : endsAt_ - nowMs();
    return double(std::max<qint64>(0, duration(media) - left)) / 1000.0;
}

void FakePlayer::playFrom(double seconds)
{
    record(QStringLiteral("PlayFrom ") + QString::number(seconds));
    // Unlike play, a file that does not open is only counted here, not reported.
    if (refusedToOpen())
        return;
    state = PlayState::Playing;
    begun = true;
    pos = seconds;
    const qint64 from = qint64(seconds * 1000.0);
    // A start beyond the end leaves zero time, so the next playState() reads Stopped.
    endsAt_ = duration ? nowMs() + std::max<qint64>(0, duration(media) - from) : -1;
    if (isSong())
        songEndedAt = -1;
    ++starts;
    lastStartFromMs = from;
}

void FakePlayer::fail(player::PlaybackFailure reason)
{
    state = PlayState::Stopped;
    begun = false;
    if (failureHandler)
        failureHandler(media, reason);
}

void ForwardingPlayer::setMediaFile(const QString& path)
{
    real_.setMediaFile(path);
    mediaFiles << path;
    if (onMediaFile)
        onMediaFile(path);
}

void ForwardingPlayer::play()
{
    real_.play();
    if (onPlay)
        onPlay();
}

void ForwardingPlayer::playFrom(double seconds)
{
    real_.playFrom(seconds);
    if (onPlay)
        onPlay();
}

FakeBarSurface FakeBarSurface::screenSized()
{
    FakeBarSurface surface;
    surface.charWidth = 200;
    // 14400 / 200 lets 72 characters fit before a text outgrows the bar.
    surface.width = 14400;
    return surface;
}

void FakeBarSurface::setLabelText(const QString& t)
{
    text = t;
    if (t.isEmpty())
        return;
    if (recording)
        texts << t;
    if (onText)
        onText(t);
}

Result<QByteArray> MemoryRecoveryFiles::read(const QString& path)
{
    const auto it = files.find(path);
    if (it == files.end())
        return Error{QStringLiteral("no file")};
    return it->second;
}

Status MemoryRecoveryFiles::writeWhole(const QString& path, const QByteArray& bytes)
{
    files[path] = bytes;
    ++writes;
    return {};
}

Status MemoryRecoveryFiles::renameNoReplace(const QString& from, const QString& to)
{
    // An existing target is refused, which also covers renaming a file to itself.
    if (files.count(to) || !files.count(from))
        return Error{QStringLiteral("cannot rename")};
    files[to] = files[from];
    files.erase(from);
    return {};
}

}  // namespace vemo::show::test
