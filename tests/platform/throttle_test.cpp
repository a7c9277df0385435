#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "platform/ProgressThrottle.h"

using vemo::platform::ProgressThrottle;

namespace {

// Waits (busily, bounded) until ms milliseconds have passed on a clock started now.
void pass(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
    }
}

}  // namespace

TEST(ProgressThrottle, FirstLastAndOnePerInterval)
{
    ProgressThrottle atOnce(60'000);
    EXPECT_TRUE(atOnce.due());
    EXPECT_FALSE(atOnce.due());
    EXPECT_TRUE(atOnce.due(true));  // the last report always comes
    EXPECT_FALSE(atOnce.due());     // and starts the next interval

    ProgressThrottle afterInterval(60'000, ProgressThrottle::First::AfterInterval);
    EXPECT_FALSE(afterInterval.due());
    EXPECT_TRUE(afterInterval.due(true));

    for (int interval : {0, -1}) {
        ProgressThrottle every(interval, ProgressThrottle::First::AfterInterval);
        EXPECT_TRUE(every.due());
        EXPECT_TRUE(every.due());
    }

    ProgressThrottle short_(5, ProgressThrottle::First::AfterInterval);
    EXPECT_FALSE(short_.due());
    pass(6);
    EXPECT_TRUE(short_.due());
    EXPECT_FALSE(short_.due());
}
