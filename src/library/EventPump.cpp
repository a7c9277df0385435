#include "library/EventPump.h"

#include <QCoreApplication>

namespace vemo::library {

EventPump::EventPump(int intervalMs, std::function<void()> runEvents)
    : intervalMs_(intervalMs), runEvents_(std::move(runEvents))
{
    if (!runEvents_)
        runEvents_ = [] { QCoreApplication::processEvents(); };
    sinceLast_.start();
}

bool EventPump::maybeRun()
{
    if (sinceLast_.elapsed() < intervalMs_)
        return false;
    run();
    return true;
}

void EventPump::run()
{
    runEvents_();
    sinceLast_.restart();
}

}  // namespace vemo::library
