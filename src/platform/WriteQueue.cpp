/*
 * Hands work from the owner's thread to one worker thread and carries the results back. A posted
 * item waits in items_, runs with the mutex released, and leaves its result in finished_, which
 * deliver() empties on the owner's thread. The mutex guards both queues and the flags busy_,
 * ending_ and deliveryPosted_.
 */
#include "platform/WriteQueue.h"

namespace vemo::platform {

// thread_ is declared last, so the members run() uses exist before the thread starts.
WriteQueue::WriteQueue(QObject* parent) : QObject(parent), thread_([this] { run(); }) {}

WriteQueue::~WriteQueue() { finish(); }

void WriteQueue::finish()
{
    if (ended_)
        return;
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex, or the worker could miss the wake-up between testing its condition
        // and sleeping.
        ending_ = true;
    }
    wake_.notify_one();
    thread_.join();
    ended_ = true;
    std::lock_guard lock(mutex_);
    finished_.clear();
}

void WriteQueue::post(Work work, Done done)
{
    if (ended_) {
        if (work)
            work();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        items_.push_back({std::move(work), std::move(done)});
    }
    wake_.notify_one();
}

void WriteQueue::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !items_.empty(); });
        if (items_.empty())
            return;  // ending, and everything posted has been written
        Item item = std::move(items_.front());
        items_.pop_front();
        busy_ = true;
        lock.unlock();
        Status status = item.work ? item.work() : Status{};
        // Still counted as busy, so drain() also waits for this release.
        item.work = nullptr;  // what it held goes here, on this thread
        lock.lock();
        busy_ = false;
        bool post = false;
        if (item.done) {
            finished_.push_back({std::move(item.done), std::move(status)});
            // Three results finished before deliver() runs share one queued call.
            post = !std::exchange(deliveryPosted_, true);
        }
        idle_.notify_all();
        if (post) {
            // Dropped by Qt when this object is gone.
            QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
        }
    }
}

void WriteQueue::deliver()
{
    std::deque<Finished> due;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so that a callback can post() without deadlocking on the mutex.
        due.swap(finished_);
        deliveryPosted_ = false;
    }
    for (Finished& f : due)
        f.done(f.status);
}

void WriteQueue::drain()
{
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return items_.empty() && !busy_; });
    }
    deliver();
}

int WriteQueue::backlog() const
{
    std::lock_guard lock(mutex_);
    return int(items_.size()) + (busy_ ? 1 : 0);
}

}  // namespace vemo::platform
