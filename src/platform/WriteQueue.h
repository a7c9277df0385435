#pragma once
// Files written in order on a thread of their own, so that the window's thread never waits for a
// disk (an fsync can take a tenth of a second and more while a song plays).
//
// Every write is a piece of work that returns a Status. The works run one after the other on the
// queue's thread, in the order they were posted (one FIFO worker: a file replaced, then another,
// then a third deleted reach the disk in that order, and a later work never overtakes an earlier
// one). Each work's result comes back to the owner's thread, in the same order, to its `done`
// (the owner tells failures there, e.g. on the bar). The rule every work follows: it gets copies
// of what it writes (paths, bytes) and touches nothing the owner's thread uses.
//
// drain() waits until everything posted has reached the disk and delivers the results still due;
// the owner calls it before it removes what the writes depend on or ends, and tests call it to read
// the files an operation wrote.
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Result.h"

namespace vemo::platform {

class WriteQueue : public QObject {
    Q_OBJECT
public:
    using Work = std::function<Status()>;
    using Done = std::function<void(const Status&)>;

    explicit WriteQueue(QObject* parent = nullptr);
    // finish().
    ~WriteQueue() override;
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // Queues `work` behind everything posted before it. `done` (optional) later runs on this
    // object's thread with the work's result, after the `done`s of earlier works.
    void post(Work work, Done done = {});
    // Blocks until every work posted so far has run, then runs the `done`s still due (those
    // posted by a `done` in turn are not waited for).
    void drain();
    // Carries out everything posted, then ends the thread; the results not delivered yet are
    // dropped. For an owner that is going away: works posted later run at once on the caller's
    // thread, without their `done`.
    void finish();
    // Works posted and not yet finished (the one running included).
    int backlog() const;

private:
    struct Item {
        Work work;
        Done done;
    };
    struct Finished {
        Done done;
        Status status;
    };

    void run();
    void deliver();

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a work was posted, or the queue ends
    std::condition_variable idle_;  // a work finished
    std::deque<Item> items_;
    std::deque<Finished> finished_;
    bool busy_ = false;
    bool ending_ = false;
    bool ended_ = false;  // finish() has run
    bool deliveryPosted_ = false;
    std::thread thread_;
};

}  // namespace vemo::platform
