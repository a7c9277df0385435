/*
 * Keeps the pending timers in a map and fires them from advance(), the one place that moves now_.
 * registerTimer() gives a timer an absolute due time and a running order number; advance()
 * repeatedly picks the earliest, sets the clock to it, re-arms it and sends its QTimerEvent
 * directly to the object. processEvents() leaves now_ alone, so a nested event loop that waits for
 * a timer would not see it fire.
 */
#include "VirtualClock.h"

#include <QCoreApplication>
#include <QTimerEvent>

namespace vemo::reliability {

VirtualClock::VirtualClock(QDateTime start) : start_(std::move(start)) {}

bool VirtualClock::processEvents(QEventLoop::ProcessEventsFlags)
{
    // Posted events only: time stands still until advance() moves it.
    QCoreApplication::sendPostedEvents();
    return false;
}

qint64 VirtualClock::span(qint64 interval, Qt::TimerType type)
{
    switch (type) {
    case Qt::PreciseTimer:
        return interval;
    case Qt::CoarseTimer:
        // Integer division: 1000 ms becomes 1050, while anything under 20 ms gains nothing.
        return interval + interval / 20;
    case Qt::VeryCoarseTimer:
        // 1499 rounds to 1000 and 1500 to 2000; 300 would round to 0, so the minimum lifts it to
        // 1000.
        return std::max<qint64>(1000, (interval + 500) / 1000 * 1000);
    }
    return interval;
}

void VirtualClock::registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object)
{
    timers_[timerId] = Timer{interval, now_ + span(interval, timerType), registrations_++, timerType, object};
}

bool VirtualClock::unregisterTimer(int timerId) { return timers_.erase(timerId) > 0; }

bool VirtualClock::unregisterTimers(QObject* object)
{
    bool any = false;
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second.object == object) {
            it = timers_.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any;
}

QList<QAbstractEventDispatcher::TimerInfo> VirtualClock::registeredTimers(QObject* object) const
{
    QList<TimerInfo> list;
    for (const auto& [id, t] : timers_)
        if (t.object == object)
            list.append(TimerInfo(id, int(t.interval), t.type));
    return list;
}

int VirtualClock::remainingTime(int timerId)
{
    const auto it = timers_.find(timerId);
    return it == timers_.end() ? -1 : int(std::max<qint64>(0, it->second.due - now_));
}

qint64 VirtualClock::advance(qint64 ms, const std::function<void()>& afterEvent)
{
    const qint64 end = now_ + ms;
    qint64 events = 0;
    while (true) {
        // The next timer due by the end: earliest due time, then earliest registration.
        auto next = timers_.end();
        // Searched afresh each round, because the map is sorted by id and handlers may add or
        // remove timers.
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > end)
                continue;
            if (next == timers_.end() || it->second.due < next->second.due ||
                (it->second.due == next->second.due && it->second.order < next->second.order))
                next = it;
        }
        if (next == timers_.end())
            break;
        // Copied out before the event is sent: a handler that unregisters its timer erases the
        // entry and invalidates the iterator.
        const int id = next->first;
        QObject* object = next->second.object;
        now_ = std::max(now_, next->second.due);
        // A timer of interval 0 still lets time move on by a millisecond per round.
        next->second.due = now_ + std::max<qint64>(1, span(next->second.interval, next->second.type));
        // A fresh number puts the re-armed timer behind others due at the same millisecond, so
        // they take turns.
        next->second.order = registrations_++;
        QTimerEvent event(id);
        QCoreApplication::sendEvent(object, &event);
        QCoreApplication::sendPostedEvents();
        ++events;
        if (afterEvent)
            afterEvent();
    }
    now_ = end;
    return events;
}

}  // namespace vemo::reliability
