/*
 * Turns the cycle's present state and the queue into start times, then words them, writes them as
 * file lines and finds room for their panel. secondsUntilHead() gives the first start, and
 * estimateWaits() carries it from slot to slot. An empty optional means unknown throughout:
 * waitText() turns it into an empty string, nextUpFileBytes() into a dash. Nothing here keeps
 * state between calls.
 */
#include "show/NextUp.h"

#include <algorithm>
#include <cmath>

namespace vemo::show {

std::optional<double> secondsUntilHead(const CycleNow& now)
{
    if (now.intervalScheduled)
        return std::max(0.0, now.intervalLeft);
    if (now.playingUnknown)
        return std::nullopt;
    // With 30 s left the head starts in 35.5 s: 30, half a second until the end is noticed, then
    // the 5 s interval.
    if (now.playingLeft)
        return std::max(0.0, *now.playingLeft) + kNoticeSeconds + kIntervalSeconds;
    return kNoticeSeconds + kIntervalSeconds;
}

std::optional<double> entryDuration(const QueueEntry& entry, const std::function<std::optional<double>(int number)>& songDuration)
{
    if (entry.number >= 100000 && entry.number <= 899999)
        return songDuration ? songDuration(entry.number) : std::nullopt;
    // A blank, negative or non-numeric tag falls through to unknown.
    if (entry.number >= 1000 && entry.number <= 1099) {
        bool ok = false;
        const int seconds = entry.tag.trimmed().toInt(&ok);
        if (ok && seconds >= 0)
            return double(seconds);
    }
    return std::nullopt;
}

std::vector<WaitEstimate> estimateWaits(const ReservationQueue& queue, const CycleNow& now,
                                        const EntryDuration& duration, int count)
{
    std::vector<WaitEstimate> waits;
    std::optional<double> start = secondsUntilHead(now);
    for (int slot = ReservationQueue::kHeadSlot; slot <= ReservationQueue::kCapacity && int(waits.size()) < count; ++slot) {
        const QueueEntry& entry = queue.at(slot);
        // The list ends at the first empty slot, so an entry behind a gap would not appear.
        if (entry.isEmpty())
            break;
        waits.push_back({slot, entry, start});
        if (start) {
            const std::optional<double> length = duration ? duration(entry) : std::nullopt;
            // Nothing playing and a first song of 240 s: slot 1 starts in 5.5 s, slot 2 in 5.5 +
            // 240 + 5.5 = 251 s. One unknown length empties start for good; later entries are
            // still listed, without a time.
            start = length ? std::optional<double>(*start + *length + kNoticeSeconds + kIntervalSeconds) : std::nullopt;
        }
    }
    return waits;
}

QString waitText(std::optional<double> seconds)
{
    if (!seconds)
        return {};
    if (*seconds < 60)
        return QStringLiteral("まもなく");
    // Rounds to the nearest minute: 89 s gives 1, 90 s gives 2.
    return QStringLiteral("あと約%1分").arg(std::lround(*seconds / 60));
}

QByteArray nextUpFileBytes(const std::vector<WaitEstimate>& waits, const QDateTime& now)
{
    QByteArray out;
    const qint64 base = now.toSecsSinceEpoch();
    for (const WaitEstimate& w : waits) {
        out += QByteArray::number(w.slot) + '\t' + QByteArray::number(w.entry.number) + '\t';
        out += w.startsIn ? QByteArray::number(base + std::llround(*w.startsIn)) : QByteArrayLiteral("-");
        out += '\n';
    }
    return out;
}

QRect nextUpPlace(const QSize& stage, int screenHeight, const QRect& cover, int rightEnd)
{
    const int height = std::min(stage.height(), screenHeight) / 5;
    const int margin = height / 10;
    // For a stage and screen of 1920 x 1080: height 216, margin 21, width 864, bottom 843.
    const int width = std::min(stage.width() * 45 / 100, stage.width() - 2 * margin);
    const int bottom = stage.height() - height - margin;
    const QRect corner(margin, bottom, width, height);
    if (cover.isEmpty() || !cover.intersects(corner))
        return corner;
    const int narrowest = width * 3 / 5;
    // Beside it, at the bottom: on its left, then on its right.
    const int leftRoom = cover.left() - 2 * margin;
    if (leftRoom >= narrowest)
        return QRect(margin, bottom, std::min(width, leftRoom), height);
    // QRect::right() is the last column inside the rectangle, so the free space begins one
    // further.
    const int x = cover.right() + 1 + margin;
    const int rightRoom = std::min(rightEnd, stage.width()) - margin - x;
    if (rightRoom >= narrowest)
        return QRect(x, bottom, std::min(width, rightRoom), height);
    // Above or below it, on the left.
    const int above = cover.top() - margin - height;
    if (above >= margin)
        return QRect(margin, above, width, height);
    const int below = cover.bottom() + 1 + margin;
    if (below + height + margin <= stage.height())
        return QRect(margin, below, width, height);
    return corner;
}

}  // namespace vemo::show
