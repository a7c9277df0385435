/*
 * Estimates when each waiting entry starts by adding durations and intervals along the queue, then
 * formats the result as screen text or file lines. An unknown duration travels down the chain as
 * an empty optional.
 */
#include "show/NextUp.h"

#include <algorithm>
#include <cmath>

namespace vemo::show {

// A scheduled interval wins over a playing file. Overdue times count as 0; 30 seconds left to play
// gives 35.5.
double secondsUntilHead(const CycleNow& now)
{
    if (now.intervalScheduled)
        return std::max(0.0, now.intervalLeft);
    if (now.playingLeft)
        return std::max(0.0, *now.playingLeft) + kNoticeSeconds + kIntervalSeconds;
    return kNoticeSeconds + kIntervalSeconds;
}

std::optional<double> entryDuration(const QueueEntry& entry, const std::function<std::optional<double>(int number)>& songDuration)
{
    if (entry.number >= 100000 && entry.number <= 899999)
        return songDuration ? songDuration(entry.number) : std::nullopt;
    if (entry.number >= 1000 && entry.number <= 1099) {
        bool ok = false;
        // A tag of " 30 " gives 30.0; one that is negative or no number falls through to unknown.
        const int seconds = entry.tag.trimmed().toInt(&ok);
        if (ok && seconds >= 0)
            return double(seconds);
    }
    return std::nullopt;
}

// With nothing playing and a 200-second head, the starts are 5.5 and 211.0. Entries after an
// unknown length are still listed, without a time.
std::vector<WaitEstimate> estimateWaits(const ReservationQueue& queue, const CycleNow& now,
                                        const EntryDuration& duration, int count)
{
    std::vector<WaitEstimate> waits;
    std::optional<double> start = secondsUntilHead(now);
    for (int slot = ReservationQueue::kHeadSlot; slot <= ReservationQueue::kCapacity && int(waits.size()) < count; ++slot) {
        const QueueEntry& entry = queue.at(slot);
        if (entry.isEmpty())
            break;
        waits.push_back({slot, entry, start});
        if (start) {
            const std::optional<double> length = duration ? duration(entry) : std::nullopt;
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
    // Rounds to the nearest minute: 89 seconds gives 1, 90 gives 2.
    return QStringLiteral("あと約%1分").arg(std::lround(*seconds / 60));
}

QByteArray nextUpFileBytes(const std::vector<WaitEstimate>& waits, const QDateTime& now)
{
    QByteArray out;
    const qint64 base = now.toSecsSinceEpoch();
    for (const WaitEstimate& w : waits) {
        out += QByteArray::number(w.slot) + '\t' + QByteArray::number(w.entry.number) + '\t';
        // One base serves all lines, so their spacing is that of the estimates; 5.5 seconds rounds
        // to base + 6.
        out += w.startsIn ? QByteArray::number(base + std::llround(*w.startsIn)) : QByteArrayLiteral("-");
        out += '\n';
    }
    return out;
}

}  // namespace vemo::show
