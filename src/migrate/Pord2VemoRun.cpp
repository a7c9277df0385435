/*
 * Asks on the caller's thread, moves the songs on the job's worker and reports the end back on the
 * owner's thread. The worker gets its own copy of the plan. The result and the last caption live
 * in shared objects that the worker fills and the closing step reads only after the work has
 * returned, so they need no lock.
 */
#include "migrate/Pord2VemoRun.h"

#include <memory>

#include "platform/ProgressThrottle.h"

namespace vemo::migrate {

Pord2VemoRun::Pord2VemoRun(Pord2VemoView& view, platform::Dialogs& dialogs) : view_(view), dialogs_(dialogs) {}

bool Pord2VemoRun::start(const QString& toolFolder)
{
    if (job_.running())
        return false;
    const std::optional<UpdatePlan> plan = askForUpdate(dialogs_, toolFolder, lastRun_);
    if (!plan)
        return false;
    view_.enableUpdate(false);
    auto run = std::make_shared<RunResult>();
    auto lastCaption = std::make_shared<QString>();
    job_.start(
        [this, plan = *plan, run, lastCaption](const platform::BackgroundJob::Control& control) {
            // The caption follows at most every 30 ms; the last one is put up at the end.
            platform::ProgressThrottle throttle(30, platform::ProgressThrottle::First::AfterInterval);
            *run = moveSongs(plan, [&](const QString& caption) {
                *lastCaption = caption;
                if (throttle.due())
                    control.post([this, caption] { view_.showCaption(caption); });
            });
        },
        [this, run, lastCaption] {
            if (!lastCaption->isEmpty())
                view_.showCaption(*lastCaption);
            lastRun_ = *run;
            // The job has let go of its thread by now, so running() is already false while these
            // messages show; the button stays off until they are closed.
            showRunEnd(dialogs_, lastRun_);
            view_.enableUpdate(true);
            view_.runEnded();
        });
    return true;
}

}  // namespace vemo::migrate
