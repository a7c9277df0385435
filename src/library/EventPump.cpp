/*
 * Calls the event function from inside the caller's loop when the throttle says it is due; an
 * empty function is replaced at construction, so maybeRun() can call it unchecked.
 */
#include "library/EventPump.h"

#include <QCoreApplication>

namespace vemo::library {

EventPump::EventPump(int intervalMs, std::function<void()> runEvents)
    : throttle_(intervalMs, platform::ProgressThrottle::First::AfterInterval), runEvents_(std::move(runEvents))
{
    if (!runEvents_)
        runEvents_ = [] { QCoreApplication::processEvents(); };
}

bool EventPump::maybeRun()
{
    if (!throttle_.due())
        return false;
    runEvents_();
    return true;
}

}  // namespace vemo::library
