#pragma once
// One piece of long work (a scan, a file written from a catalogue, a migration run) on a thread of
// its own, so that the window that started it stays responsive.
//
// The rule every user follows: the work gets copies or sole ownership of what it reads and writes
// and touches nothing else; it speaks to its owner only through post(), whose functions run later
// on the owner's thread, in the order they were posted; `done` runs there last. Nothing of Qt's
// widgets and no dialog is used from the work.
#include <QDeadlineTimer>
#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace vemo::platform {

class BackgroundJob : public QObject {
    Q_OBJECT
public:
    // What the work may use while it runs (on the worker thread).
    class Control {
    public:
        // True once the owner asked the work to end early.
        bool stopRequested() const { return stop_->load(std::memory_order_relaxed); }
        // Runs fn on the owner's thread, after everything posted before it.
        void post(std::function<void()> fn) const;

    private:
        friend class BackgroundJob;
        BackgroundJob* job_ = nullptr;
        quint64 run_ = 0;
        std::shared_ptr<std::atomic<bool>> stop_;
    };

    explicit BackgroundJob(QObject* parent = nullptr);
    // Stops a running work and waits for it; what it would still report is dropped.
    ~BackgroundJob() override;

    // Starts `work` on a new thread; `done` runs on this object's thread once the work has
    // returned and everything it posted has run. False (and nothing starts) while a work runs.
    bool start(std::function<void(const Control&)> work, std::function<void()> done);
    // True from start() until `done` has run (or stopAndWait() returned).
    bool running() const { return thread_ != nullptr; }
    // Asks the running work to end early; it goes on to its `done` as usual.
    void requestStop();
    // Blocks until the running work has returned or the deadline passed (true: no work runs any
    // more). What it posted, and its `done`, are still to be delivered on this thread.
    bool waitForWork(QDeadlineTimer deadline);
    // Asks the running work to end early and waits until its thread has ended. What it posted
    // but has not run yet, and its `done`, are dropped: the caller takes over whatever the work
    // owned (the thread has ended, so everything it wrote is visible).
    void stopAndWait();

private:
    void deliver(quint64 run, const std::function<void()>& fn);

    std::unique_ptr<QThread> thread_;
    std::shared_ptr<std::atomic<bool>> stop_;
    quint64 run_ = 0;  // counts the works started; posts of an older run are dropped
};

}  // namespace vemo::platform
