#include "show/SetlistExecution.h"

#include <cmath>
#include <limits>

#include "platform/AppFolder.h"
#include "platform/Format.h"
#include "show/Setlist.h"
#include "show/SetlistTexts.h"
#include "show/ShowState.h"

namespace vemo::show {

namespace {

constexpr int kDaySeconds = 86400;

bool isPrintNumber(int n) { return n >= kSetlistFirstPrint && n <= kSetlistLastPrint; }

// A field read as the old Val() reads it, as a whole number of seconds or hours.
int wholeValue(const QString& text)
{
    const double v = platform::leadingNumber(text);
    if (v >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v <= 0)
        return 0;
    return static_cast<int>(v);
}

int secondsOfDay(const QDateTime& t)
{
    const QTime time = t.time();
    return time.hour() * 3600 + time.minute() * 60 + time.second();
}

}  // namespace

SetlistExecution::SetlistExecution(PlaybackCycle& cycle, RunStage& stage, player::VideoPlayer& gomMain,
                                   player::VideoPlayer& gomStart, QObject* parent)
    : QObject(parent), cycle_(cycle), stage_(stage), gomMain_(gomMain), gomStart_(gomStart)
{
    tmr_setlist.setInterval(1000);
    tmr_start.setInterval(500);
    connect(&tmr_setlist, &QTimer::timeout, this, &SetlistExecution::onSetlistTick);
    connect(&tmr_start, &QTimer::timeout, this, &SetlistExecution::onStartTick);
}

SetlistExecution::~SetlistExecution() { stop(); }

void SetlistExecution::stop()
{
    tmr_setlist.stop();
    if (tmr_start.isActive()) {
        tmr_start.stop();
        gomStart_.stop();
    }
}

void SetlistExecution::loadSetlist(SetlistHost& show)
{
    const QString app = platform::appFolder();
    setAppFolder(app);
    setAdvertPath(show.advertPath());

    // The progress goes with the reservation: the recovery file written by the reservation says
    // how many steps the queue holds (a show restored after a crash holds some already).
    const int done = show.setlistSteps();
    const SetlistLoadOutcome outcome = vemo::show::loadSetlist(
        app, show.showCatalogue(), [&show](const QString& text) { show.reserveSetlistStep(text); }, done);
    if (!outcome.error.isEmpty()) {
        show.ShowBarMessage(QStringLiteral("エラー ＞ セットリストを読み込めません"), colours::kRed);
        return;
    }
    if (outcome.loaded)
        show.markSetlistLoaded();
}

void SetlistExecution::startEntry(SetlistHost& show)
{
    // The advertisement path is set by the start tick, which may come after loadSetlist in tests
    // that skip it; read it afresh.
    setAdvertPath(show.advertPath());
    const QueueEntry head = show.headEntry();
    startEntry(head);
}

void SetlistExecution::setCaption(const QString& text)
{
    caption_ = text;
    stage_.setSetlistInfoText(text);
}

void SetlistExecution::startEntry(const QueueEntry& entry)
{
    int tag = kStartWaitTag;
    if (isPrintNumber(entry.number)) {
        const int seconds = wholeValue(entry.tag);
        tag = seconds > 0 ? seconds - 1 : 0;
    }
    showEntry(entry, tag, true);
}

void SetlistExecution::resumeEntry(SetlistHost& show, int tag)
{
    setAppFolder(platform::appFolder());
    setAdvertPath(show.advertPath());
    const QueueEntry entry = show.slotZero();
    if (isPrintNumber(entry.number))
        tag = std::max(0, tag);
    else
        tag = kStartWaitTag;
    showEntry(entry, tag, false);
}

void SetlistExecution::showEntry(const QueueEntry& entry, int tag, bool takeHead)
{
    cycle_.setCycleTimers(false);
    cycle_.ShowBarMessage(QStringLiteral("Setlist information"), setlistColours()[0]);

    // The show window's black background shows behind the text.
    gomMain_.setMediaFile(advertPath_);
    gomMain_.pause();
    gomMain_.setVisible(false);

    Colour colour = setlistColours()[0];
    tag_ = tag;
    if (isPrintNumber(entry.number)) {
        colour = setlistColour(entry.detail);
        setCaption(printCaption(entry.file, tag_));
    } else {
        if (entry.number == kSetlistStartMusic) {
            tmr_start.start();
            gomStart_.setMediaFile(setlistMusicPath(appFolder_, entry.file));
            gomStart_.play();
        }
        setCaption(startWaitCaption(entry.tag, entry.detail));
        lastWaitCheck_ = cycle_.now();
    }
    stage_.setSetlistInfoVisible(true);
    stage_.setSetlistInfoColour(colour);
    stage_.centreSetlistInfo();

    tmr_setlist.start();
    if (takeHead)
        cycle_.takeHead();
}

void SetlistExecution::onSetlistTick()
{
    if (tag_ == 0) {
        endEntry();
    } else if (tag_ > 0) {
        --tag_;
        setCaption(printCaption(cycle_.slotZero().file, tag_));
    } else if (tag_ == kStartWaitTag) {
        waitTick();
    }
}

void SetlistExecution::endEntry()
{
    tmr_setlist.stop();
    stage_.setSetlistInfoVisible(false);
    gomMain_.setVisible(true);
    cycle_.setCycleTimers(true);
    // The monitor finds the player stopped and goes on with the queue.
    gomMain_.play();
    gomMain_.stop();
}

int SetlistExecution::secondsLeft(const QDateTime& at, int target) const
{
    return ((target - secondsOfDay(at)) % kDaySeconds + kDaySeconds) % kDaySeconds;
}

void SetlistExecution::waitTick()
{
    const QueueEntry entry = cycle_.slotZero();
    if (!tmr_start.isActive() && !entry.file.isEmpty())
        tmr_start.start();

    const QDateTime now = cycle_.now();
    // A start time past 23:59 is taken on the clock face (24:00 is midnight).
    const int target = int((qint64(wholeValue(entry.tag)) * 3600 + qint64(wholeValue(entry.detail)) * 60)
                           % kDaySeconds);
    const int left = secondsLeft(now, target);

    // The target second is reached at this tick, or it lay between the previous look at the
    // clock and this one (a late tick skipped it).
    bool reached = left == 0;
    if (!reached && lastWaitCheck_.isValid()) {
        const qint64 elapsed = now.toSecsSinceEpoch() - lastWaitCheck_.toSecsSinceEpoch();
        reached = elapsed > 0 && elapsed >= secondsLeft(lastWaitCheck_, target);
    }
    lastWaitCheck_ = now;

    if (reached) {
        setCaption(startNowCaption());
        tag_ = 0;
        tmr_start.stop();
        gomStart_.stop();
        return;
    }
    const QString text = startWaitCaption(entry.tag, entry.detail, startRemainingText(left));
    if (text != caption_)
        setCaption(text);
}

void SetlistExecution::onStartTick()
{
    if (gomStart_.playState() != player::PlayState::Playing) {
        gomStart_.stop();
        gomStart_.play();
    }
}

}  // namespace vemo::show
