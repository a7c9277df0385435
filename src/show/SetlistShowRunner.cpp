/*
 * Connects a running show with the setlist execution and the web request poller. The show calls in
 * through loadSetlist and startEntry; the host and label functions lead back to the show's bar,
 * timers, queue and stage. Web requests and setlist steps are fed through the show's input line or
 * selected slot, so the state is written first and the Process function that reads it is called
 * next. Construction registers the runner and starts the polling; the end of the show and the
 * destructor both lead to stopAll.
 */
#include "show/SetlistShowRunner.h"

#include "platform/AppFolder.h"
#include "show/Setlist.h"
#include "show/ShowController.h"

namespace vemo::show {

SetlistShowRunner::SetlistShowRunner(ShowController& show, player::VideoPlayer& gomStart, QObject* parent)
    : QObject(parent), show_(show), gomStart_(gomStart)
{
    // Both bases are private, so the conversion to them has to happen here, inside the class;
    // std::make_unique could not make it from *this.
    SetlistHost& host = *this;
    SetlistLabel& label = *this;
    execution_ = std::make_unique<SetlistExecution>(host, label, show.gomMain(), gomStart);

    WebRequestPoller::Hooks hooks;
    hooks.setlistLoaded = [this] { return show_.state().setlistLoaded; };
    hooks.reserve = [this](const QString& number, const QString& name) {
        // The name has to be in place before Process_Input, which takes it for the note and clears
        // it afterwards.
        show_.state().pendingReserver = name;
        show_.setInputText(number);
        show_.Process_Input();
    };
    hooks.top = [this](int slot) {
        show_.state().selectedSlot = slot;
        show_.Process_Song_Top();
    };
    hooks.del = [this](int slot) {
        show_.state().selectedSlot = slot;
        show_.Process_Song_Del();
    };
    poller_ = std::make_unique<WebRequestPoller>(std::move(hooks));

    show.setSetlistRunner(this);
    connect(&show, &ShowController::showEnded, this, &SetlistShowRunner::stopAll);
    poller_->tmr_online_checker.start();
}

SetlistShowRunner::~SetlistShowRunner()
{
    // Must run in the destructor's body, while execution_ and poller_ still exist.
    stopAll();
    show_.setSetlistRunner(nullptr);
}

void SetlistShowRunner::stopAll()
{
    poller_->tmr_online_checker.stop();
    execution_->tmr_setlist.stop();
    // This may run twice, at showEnded and again from the destructor. The player is stopped only
    // while tmr_start is active, so the second pass leaves it alone.
    if (execution_->tmr_start.isActive()) {
        execution_->tmr_start.stop();
        gomStart_.stop();
    }
}

void SetlistShowRunner::loadSetlist(ShowController& show)
{
    ShowState& st = show.state();
    const QString app = platform::appFolder();
    poller_->setOnlineFolder(st.onlineFolder);
    execution_->setAppFolder(app);
    execution_->setAdvertPath(st.advertPath);
    const SetlistLoadOutcome outcome = vemo::show::loadSetlist(app, st.catalogue, [&show](const QString& text) {
        show.setInputText(text);
        show.Process_Input();
    });
    // An error returns before setlistLoaded is set, so the poller's hook keeps reporting the
    // earlier value.
    if (!outcome.error.isEmpty()) {
        show.bar().ShowBarMessage(QStringLiteral("エラー ＞ セットリストを読み込めません"), colours::kRed);
        return;
    }
    if (outcome.loaded)
        st.setlistLoaded = true;
}

void SetlistShowRunner::startEntry(ShowController& show)
{
    const ShowState& st = show.state();
    // The advertisement path is set by the start tick, which may come after loadSetlist in tests
    // that skip it; read it afresh.
    execution_->setAdvertPath(st.advertPath);
    const QueueEntry& head = st.queue.at(ReservationQueue::kHeadSlot);
    execution_->startEntry({head.number, head.title, head.tag, head.detail, head.file});
}

bool SetlistShowRunner::entryRunning() const { return execution_->tmr_setlist.isActive(); }

void SetlistShowRunner::ShowBarMessage(const QString& text, Colour colour)
{
    show_.bar().ShowBarMessage(text, colour);
}

void SetlistShowRunner::setCycleTimers(bool on)
{
    if (on) {
        show_.tmr_checker.start();
        show_.tmr_margin.start();
    } else {
        show_.tmr_checker.stop();
        show_.tmr_margin.stop();
    }
}

void SetlistShowRunner::takeEntryOut() { show_.takeHead(); }

SetlistEntry SetlistShowRunner::slotZero() const
{
    const ShowState& st = show_.state();
    const QueueEntry& started = st.queue.at(ReservationQueue::kStartedSlot);
    return {started.number, started.title, started.tag, started.detail, started.file};
}

QDateTime SetlistShowRunner::now() const
{
    // Without a clock in the environment the system time is used.
    const auto& clock = show_.environment().now;
    return clock ? clock() : QDateTime::currentDateTime();
}

void SetlistShowRunner::setText(const QString& text)
{
    // The captions break their lines with CR LF; a label breaks them at LF alone.
    if (RunStage* stage = show_.stage())
        stage->setSetlistInfoText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void SetlistShowRunner::setColour(Colour colour)
{
    // A show without a stage has no label to change, so the call does nothing; the other label
    // functions keep the same rule.
    if (RunStage* stage = show_.stage())
        stage->setSetlistInfoColour(colour);
}

void SetlistShowRunner::setVisible(bool visible)
{
    if (RunStage* stage = show_.stage())
        stage->setSetlistInfoVisible(visible);
}

void SetlistShowRunner::centre()
{
    if (RunStage* stage = show_.stage())
        stage->centreSetlistInfo();
}

}  // namespace vemo::show
