#pragma once
// Lets pending window events run from inside a long loop, at most once every interval, so that
// the window stays responsive without paying for an event pass per item.
#include <functional>

#include "platform/ProgressThrottle.h"

namespace vemo::library {

class EventPump {
public:
    static constexpr int kDefaultIntervalMs = platform::ProgressThrottle::kDefaultIntervalMs;

    // runEvents defaults to QCoreApplication::processEvents().
    explicit EventPump(int intervalMs = kDefaultIntervalMs, std::function<void()> runEvents = {});

    // Runs pending events when the interval has passed since the last run (or since creation).
    // Returns true when it ran them.
    bool maybeRun();

private:
    platform::ProgressThrottle throttle_;
    std::function<void()> runEvents_;
};

}  // namespace vemo::library
