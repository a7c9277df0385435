#pragma once
// An event dispatcher whose timers run on a virtual clock: QTimer, QObject::startTimer and
// everything built on them fire when advance() moves the clock past their due time, in due-time
// order, without sleeping. The show's own timers (the playback cycle, the setlist, the web
// poller, the marquee bar) thus run exactly as wired, twelve hours in seconds.
//
// Timers keep the accuracy Qt gives them at their worst: a Qt::PreciseTimer fires on time, a
// Qt::CoarseTimer (the default) 5 % of its interval late, a Qt::VeryCoarseTimer on the nearest
// whole second.
//
// Install it before the QCoreApplication is created (QCoreApplication::setEventDispatcher).
#include <QAbstractEventDispatcher>
#include <QDateTime>
#include <functional>
#include <map>

namespace vemo::reliability {

class VirtualClock : public QAbstractEventDispatcher {
    Q_OBJECT
public:
    explicit VirtualClock(QDateTime start);

    // Milliseconds since the start.
    qint64 elapsedMs() const { return now_; }
    QDateTime now() const { return start_.addMSecs(now_); }

    // Moves the clock to elapsedMs() + ms, firing every timer that falls due on the way (each at
    // its own time). `afterEvent` runs after each timer event. Returns the number of events.
    qint64 advance(qint64 ms, const std::function<void()>& afterEvent = {});

    // QAbstractEventDispatcher
    bool processEvents(QEventLoop::ProcessEventsFlags flags) override;
    void registerSocketNotifier(QSocketNotifier*) override {}
    void unregisterSocketNotifier(QSocketNotifier*) override {}
    void registerTimer(int timerId, qint64 interval, Qt::TimerType timerType, QObject* object) override;
    bool unregisterTimer(int timerId) override;
    bool unregisterTimers(QObject* object) override;
    QList<TimerInfo> registeredTimers(QObject* object) const override;
    int remainingTime(int timerId) override;
    void wakeUp() override {}
    void interrupt() override {}

private:
    // The time between two firings of a timer of this interval and type.
    static qint64 span(qint64 interval, Qt::TimerType type);

    struct Timer {
        qint64 interval = 0;
        qint64 due = 0;
        quint64 order = 0;  // registration order breaks ties
        Qt::TimerType type = Qt::CoarseTimer;
        QObject* object = nullptr;
    };

    QDateTime start_;
    qint64 now_ = 0;
    quint64 registrations_ = 0;
    std::map<int, Timer> timers_;
};

}  // namespace vemo::reliability
