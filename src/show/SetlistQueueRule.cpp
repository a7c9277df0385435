/*
 * Sorts a number into a kind by fixed ranges, then derives the outcome of a reservation from that
 * kind, the title's availability and the queue length alone, without touching the queue.
 */
#include "show/SetlistQueueRule.h"

namespace vemo::show {

QueueNumberKind queueNumberKind(long long n)
{
    if (n >= 100000 && n <= 899999)
        return QueueNumberKind::Song;
    if (n == 999999)
        return QueueNumberKind::RandomSong;
    if (n >= 1000 && n <= 1099)
        return QueueNumberKind::SetlistPrint;
    if (n == 1101 || n == 1102)
        return QueueNumberKind::SetlistStart;
    return QueueNumberKind::Ignored;
}

QueueVerdict queueVerdict(long long number, bool available, int waiting)
{
    const QueueNumberKind kind = queueNumberKind(number);
    if (kind == QueueNumberKind::Ignored)
        return QueueVerdict::Ignored;
    const bool full = waiting >= kQueueCapacity;
    if (kind == QueueNumberKind::RandomSong && full)
        return QueueVerdict::Full;
    // With a full queue an unregistered 123456 therefore gives NotRegistered, while 999999 has
    // already returned Full above.
    if (!available)
        return QueueVerdict::NotRegistered;
    return full ? QueueVerdict::Full : QueueVerdict::Accepted;
}

}  // namespace vemo::show
