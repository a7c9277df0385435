/*
 * One clock holds the whole state: while it is unstarted the next call is due, and each due call
 * restarts it, so intervals count from the last report.
 */
#include "platform/ProgressThrottle.h"

namespace vemo::platform {

ProgressThrottle::ProgressThrottle(int intervalMs, First first) : intervalMs_(intervalMs)
{
    if (first == First::AfterInterval)
        clock_.start();
}

bool ProgressThrottle::due(bool last)
{
    if (intervalMs_ <= 0 || last || !clock_.isValid() || clock_.elapsed() >= intervalMs_) {
        clock_.start();
        return true;
    }
    return false;
}

}  // namespace vemo::platform
