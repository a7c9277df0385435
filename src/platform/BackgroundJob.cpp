#include "platform/BackgroundJob.h"

namespace vemo::platform {

void BackgroundJob::Control::post(std::function<void()> fn) const
{
    // A queued call on the job object: it runs on the owner's thread in posting order, and is
    // dropped by Qt if the job object is gone.
    BackgroundJob* job = job_;
    const quint64 run = run_;
    QMetaObject::invokeMethod(job, [job, run, fn = std::move(fn)] { job->deliver(run, fn); }, Qt::QueuedConnection);
}

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent) {}

BackgroundJob::~BackgroundJob() { stopAndWait(); }

bool BackgroundJob::start(std::function<void(const Control&)> work, std::function<void()> done)
{
    if (thread_)
        return false;
    ++run_;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    Control control;
    control.job_ = this;
    control.run_ = run_;
    control.stop_ = stop_;
    thread_.reset(QThread::create([control, work = std::move(work), done = std::move(done)] {
        work(control);
        control.post([job = control.job_, done] {
            // The thread has nothing left to do but end.
            job->thread_->wait();
            job->thread_.reset();
            if (done)
                done();
        });
    }));
    thread_->start();
    return true;
}

void BackgroundJob::requestStop()
{
    if (stop_)
        stop_->store(true, std::memory_order_relaxed);
}

bool BackgroundJob::waitForWork(QDeadlineTimer deadline) { return !thread_ || thread_->wait(deadline); }

void BackgroundJob::stopAndWait()
{
    if (!thread_)
        return;
    requestStop();
    thread_->wait();
    thread_.reset();
    ++run_;  // drops what the ended run still has queued
}

void BackgroundJob::deliver(quint64 run, const std::function<void()>& fn)
{
    if (run == run_)
        fn();
}

}  // namespace vemo::platform
