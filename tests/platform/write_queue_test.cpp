// Writes on the queue's thread: one after the other in posting order, never on the owner's thread;
// the results come back to the owner in the same order, at the next event-loop turn or at drain();
// the destructor writes what is still queued and tells nothing more.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "platform/WriteQueue.h"
#include "support/TestSupport.h"

using vemo::Error;
using vemo::Status;
using vemo::platform::WriteQueue;

namespace {

// A gate the work waits at until the test opens it (bounded, so a fault cannot hang the test).
struct Gate {
    void open()
    {
        std::lock_guard lock(m);
        opened = true;
        cv.notify_all();
    }
    void pass()
    {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [this] { return opened; });
    }
    std::mutex m;
    std::condition_variable cv;
    bool opened = false;
};

}  // namespace

TEST(WriteQueue, WorksRunInOrderOffTheOwnersThreadAndResultsComeBackInOrder)
{
    QThread* const owner = QThread::currentThread();
    std::vector<int> ran;  // the queue's thread only, read after drain()
    std::atomic<bool> offOwner{true};
    QList<int> told;
    bool toldOnOwner = true;
    Gate gate;
    {
        WriteQueue queue;
        queue.post([&] {
            gate.pass();
            return Status{};
        });
        for (int i = 0; i < 100; ++i)
            queue.post(
                [&, i]() -> Status {
                    offOwner = offOwner && QThread::currentThread() != owner;
                    ran.push_back(i);
                    return i % 10 == 3 ? Status{Error{i, QStringLiteral("full")}} : Status{};
                },
                [&, i](const Status& s) {
                    toldOnOwner = toldOnOwner && QThread::currentThread() == owner;
                    told << (s.ok() ? i : -s.code());
                });
        // The owner is not held up by a work that waits.
        EXPECT_EQ(queue.backlog(), 101);
        EXPECT_TRUE(told.isEmpty());
        gate.open();
        // Results arrive by themselves at the event loop's turns ...
        ASSERT_TRUE(vemo::test::waitFor([&] { return told.size() >= 10; }, 10000));
        // ... and drain() delivers the rest at once.
        queue.drain();
        EXPECT_EQ(queue.backlog(), 0);
        ASSERT_EQ(told.size(), 100);
        std::vector<int> expected;
        QList<int> expectedTold;
        for (int i = 0; i < 100; ++i) {
            expected.push_back(i);
            expectedTold << (i % 10 == 3 ? -i : i);
        }
        EXPECT_EQ(ran, expected);
        EXPECT_EQ(told, expectedTold);
        EXPECT_TRUE(offOwner);
        EXPECT_TRUE(toldOnOwner);
        // Nothing is told twice: the queued delivery finds nothing left.
        QCoreApplication::processEvents();
        EXPECT_EQ(told.size(), 100);
    }
}

TEST(WriteQueue, TheEndWritesWhatIsQueuedAndTellsNothingMore)
{
    std::atomic<int> written{0};
    int told = 0;
    Gate gate;
    {
        WriteQueue queue;
        queue.post([&] {
            gate.pass();
            return Status{};
        });
        for (int i = 0; i < 20; ++i)
            queue.post(
                [&] {
                    ++written;
                    return Status{};
                },
                [&](const Status&) { ++told; });
        gate.open();
        queue.finish();
        EXPECT_EQ(written.load(), 20);
        // A work handed over after the end runs at once, on the caller's thread.
        queue.post([&] {
            ++written;
            return Status{};
        });
        EXPECT_EQ(written.load(), 21);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 0);
}
