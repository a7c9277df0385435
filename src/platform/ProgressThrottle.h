#pragma once
// Decides when a long loop reports its progress and lets window events run: at most once per
// interval, so a loop over 100 000 songs pays for a few dozen repaints, not one per song.
#include <QElapsedTimer>

namespace vemo::platform {

class ProgressThrottle {
public:
    static constexpr int kDefaultIntervalMs = 30;

    // AtOnce: the first call is due. AfterInterval: the first call is due one interval after the
    // throttle was made (or restarted).
    enum class First { AtOnce, AfterInterval };

    explicit ProgressThrottle(int intervalMs = kDefaultIntervalMs, First first = First::AtOnce);

    // True when a report is due: see First for the first one, then one per interval, and always
    // the last one of a loop. With an interval of 0 or less every call is due. A due call starts
    // the next interval.
    bool due(bool last = false);

private:
    int intervalMs_;
    QElapsedTimer clock_;  // invalid until the first report when it comes at once
};

}  // namespace vemo::platform
