// Long work on a worker thread: what it posts runs on the owner's thread in order, its end last,
// one work at a time, and stopping it waits for its thread and drops what it still had to say.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <memory>

#include "platform/BackgroundJob.h"
#include "support/TestSupport.h"

using vemo::platform::BackgroundJob;

TEST(BackgroundJob, PostsRunOnTheOwnersThreadInOrderAndTheEndComesLast)
{
    BackgroundJob job;
    QThread* const owner = QThread::currentThread();
    std::atomic<QThread*> workThread{nullptr};
    QList<int> seen;
    bool onOwner = true;
    bool ended = false;
    ASSERT_TRUE(job.start(
        [&](const BackgroundJob::Control& control) {
            workThread = QThread::currentThread();
            for (int i = 0; i < 200; ++i)
                control.post([&, i] {
                    onOwner = onOwner && QThread::currentThread() == owner;
                    seen << i;
                });
        },
        [&] {
            onOwner = onOwner && QThread::currentThread() == owner;
            ended = seen.size() == 200;  // every post has run before the end
        }));
    EXPECT_TRUE(job.running());
    EXPECT_FALSE(job.start([](const BackgroundJob::Control&) {}, [] {}));  // one at a time
    ASSERT_TRUE(vemo::test::waitFor([&] { return !job.running(); }, 10000));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(onOwner);
    EXPECT_NE(workThread.load(), owner);
    QList<int> expected;
    for (int i = 0; i < 200; ++i)
        expected << i;
    EXPECT_EQ(seen, expected);

    // Another work may start once the first has ended, also from inside the end.
    int second = 0;
    ASSERT_TRUE(job.start([](const BackgroundJob::Control&) {},
                          [&] {
                              ++second;
                              EXPECT_TRUE(job.start([](const BackgroundJob::Control&) {}, [&] { ++second; }));
                          }));
    ASSERT_TRUE(vemo::test::waitFor([&] { return second == 2 && !job.running(); }, 10000));
}

// The work runs until it is asked to stop (bounded, so a fault cannot hang the test).
TEST(BackgroundJob, StopAndWaitEndsTheWorkAndDropsWhatItStillPosted)
{
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    auto started = std::make_shared<std::atomic<bool>>(false);
    auto untilStopped = [sawStop, started](const BackgroundJob::Control& control) {
        const QDeadlineTimer limit(10000);
        while (!limit.hasExpired()) {
            started->store(true);
            control.post([] {});
            if (control.stopRequested()) {
                sawStop->store(true);
                break;
            }
            QThread::msleep(1);
        }
        control.post([] { ADD_FAILURE() << "a post after the stop ran"; });
    };

    BackgroundJob job;
    int ends = 0;
    ASSERT_TRUE(job.start(untilStopped, [&] { ++ends; }));
    ASSERT_TRUE(vemo::test::waitFor([&] { return started->load(); }, 10000));
    job.stopAndWait();
    EXPECT_FALSE(job.running());
    EXPECT_TRUE(sawStop->load());  // the thread has ended: what it wrote is visible
    vemo::test::runFor(50);
    EXPECT_EQ(ends, 0);

    // Destroying a job whose work runs stops it the same way.
    sawStop->store(false);
    started->store(false);
    {
        BackgroundJob doomed;
        ASSERT_TRUE(doomed.start(untilStopped, [] { ADD_FAILURE() << "the end of a destroyed job ran"; }));
        ASSERT_TRUE(vemo::test::waitFor([&] { return started->load(); }, 10000));
    }
    EXPECT_TRUE(sawStop->load());
    vemo::test::runFor(50);
}
