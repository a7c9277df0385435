#pragma once
// The pord2vemo window's rules without widgets: one run at a time of the whole migration. The
// questions and the closing messages go through the Dialogs given at construction, on the owner's
// thread; the files are moved on a worker. The window (frm_pord2vemo) implements Pord2VemoView.
#include <QString>

#include "migrate/Pord2Vemo.h"
#include "platform/BackgroundJob.h"
#include "platform/Dialogs.h"

namespace vemo::migrate {

class Pord2VemoView {
public:
    virtual ~Pord2VemoView() = default;
    // The caption, which doubles as the progress display.
    virtual void showCaption(const QString& caption) = 0;
    // "update now" takes clicks, or not while a run moves the files.
    virtual void enableUpdate(bool enabled) = 0;
    // A run has ended (its closing messages shown).
    virtual void runEnded() = 0;
};

class Pord2VemoRun {
public:
    Pord2VemoRun(Pord2VemoView& view, platform::Dialogs& dialogs);
    // Stops nothing: a run cannot be undone halfway, so the window waits for its end.
    ~Pord2VemoRun() = default;

    // "update now": asks, then moves the files in toolFolder on the worker. False when no run
    // started (one runs already, or the questions ended it).
    bool start(const QString& toolFolder);
    bool running() const { return job_.running(); }
    // The window may close only while no run moves files.
    bool mayClose() const { return !running(); }
    const RunResult& lastRun() const { return lastRun_; }

private:
    Pord2VemoView& view_;
    platform::Dialogs& dialogs_;
    RunResult lastRun_;
    platform::BackgroundJob job_;
};

}  // namespace vemo::migrate
