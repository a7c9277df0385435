/*
 * Holds a show together from opening to end: it owns the input line, changes the queue and wires
 * playback, web requests, recovery and log to one shared state_. Web requests, setlist steps and
 * the playback's random draw put their number into the input line just as typing does;
 * Process_Input sorts it by kind, reserve or reserveRandom builds the entry, enqueue places it and
 * acceptReservation announces it. open starts the timers and, one tick later, the loading. endShow
 * and endWithProgram both go through stopShow, which ended_ keeps from running twice.
 */
#include "show/ShowController.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

#include "analysis/Levelling.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/QueueSnapshot.h"
#include "show/SetlistQueueRule.h"

namespace vemo::show {

using platform::displayNumber;
using player::PlayState;

namespace {

const QString kUnregistered = QStringLiteral("エラー ＞ 番号が登録されていません");

bool isSongNumber(int n) { return n >= catalogue::kFirstSongNumber && n <= catalogue::kLastSongNumber; }

// Index into a pool of `size` entries from a uniform number in [0, 1).
int drawIndex(double r, std::size_t size)
{
    // Written as a negation so that NaN, which fails every comparison, also becomes 0.
    if (!(r >= 0.0))
        r = 0.0;
    // With 3 entries, r = 0.5 gives floor(1.5) = 1. An r of 1.0 would give 3, one past the end, so
    // the next line caps it at 2. The pool must not be empty: size - 1 would wrap around.
    const auto k = static_cast<std::size_t>(std::floor(r * double(size)));
    return static_cast<int>(std::min(k, size - 1));
}

// Fills in each hook the caller left out, so the rest of the show can call them without testing
// for null.
ShowEnvironment withDefaults(ShowEnvironment env)
{
    if (!env.random)
        env.random = [] { return QRandomGenerator::global()->generateDouble(); };
    if (!env.now)
        env.now = [] { return QDateTime::currentDateTime(); };
    if (!env.showCatalogueMessage)
        env.showCatalogueMessage = [](const QString&) {};
    if (!env.endProgram)
        env.endProgram = [] {};
    // std::function needs a copyable target, so the index sits behind a shared_ptr and copies of
    // the hook share it. The inner pointer stays null until the first call, which builds the
    // index.
    if (!env.measuredLength) {
        // Read when a song ends, from the analysis as it stands then (it may run during the show).
        auto index = std::make_shared<std::unique_ptr<analysis::LevellingIndex>>();
        env.measuredLength = [index](const QString& path) {
            if (!*index)
                *index = std::make_unique<analysis::LevellingIndex>(platform::appFolder(), 0.0);
            const auto m = (*index)->measurementFor(path);
            // 0.0 stands for "no usable length": no measurement, or one without a positive
            // duration.
            return m && m->duration > 0 ? m->duration : 0.0;
        };
    }
    return env;
}

}  // namespace

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

// Formats a partly typed number as the bar shows it. The text is padded to six places so the dash
// stays put: "1234" becomes "12-34" and two spaces, while a single digit gets its own form, "1  -"
// and four spaces. "100001" gives "10-0001" with the Enter hint. Empty or longer text gives an
// empty echo, which the caller takes as nothing to show.
QString inputEcho(const QString& text)
{
    const int length = int(text.size());
    if (length < 1 || length > 6)
        return {};
    const QString s = text + QString(6 - length, u' ');
    QString echo = length == 1 ? s.left(1) + QStringLiteral("  -") + s.right(4) : s.left(2) + u'-' + s.right(4);
    if (length == 6)
        echo += QStringLiteral("　Press Enter!");
    return echo;
}

ShowController::ShowController(player::VideoPlayer& gomMain, MarqueeBar& bar, ShowEnvironment environment,
                               RunStage& stage, ListWindow& list, RecoveryStore& recovery, QObject* parent)
    : QObject(parent),
      gomMain_(gomMain),
      bar_(bar),
      env_(withDefaults(std::move(environment))),
      stage_(stage),
      log_([this] { return env_.now(); }, [this](const QString& text) { tellLogFailure(text); }),
      publisher_(state_, bar_, env_, list, writes_, [this] { saveRecovery(); }),
      webRequests_(WebRequestPoller::Hooks{
          [this] { return state_.setlistLoaded; },
          [this](const QString& number, const QString& name, const platform::RequestNoteFields& note) {
              // Name and guest must be in place before Process_Input, which reads them while it
              // reserves and clears them before it returns.
              state_.pendingReserver = name;
              state_.pendingGuest = note.value(QString::fromLatin1(platform::kRequestNoteGuest));
              setInputText(number);
              Process_Input();
          },
          [this](int slot, const platform::RequestNoteFields& note) {
              // The entry is checked before selectedSlot is touched, so a refused change leaves
              // both the selection and the queue as they were.
              if (!noteEntryAt(slot, note))
                  return false;
              state_.selectedSlot = slot;
              Process_Song_Top();
              return true;
          },
          [this](int slot, const platform::RequestNoteFields& note) {
              if (!noteEntryAt(slot, note))
                  return false;
              state_.selectedSlot = slot;
              Process_Song_Del();
              return true;
          }}),
      playback_(gomMain_, bar_, state_, log_, publisher_, stage_, *this, noSetlist_,
                ShowPlayback::Hooks{[this] { return loading_; }, [this] { return ended_; },
                                    [this] {
                                        setInputText(QString::number(ShowState::kRandomSongNumber));
                                        Process_Input();
                                    },
                                    [this] { return env_.now(); }, env_.measuredLength}),
      recovery_(recovery, writes_, state_, gomMain_, bar_, playback_, webRequests_, *this, noSetlist_)
{
    // The log and the web requests write through the same writes_ as the publisher and the
    // recovery, so the one drain in stopShow covers them all.
    log_.writeThrough(&writes_);
    webRequests_.writeThrough(&writes_);
    state_.onlineFolder = resolveOnlineFolder(QString());
    // A single shot of 1 ms lets open return to the event loop before the window is placed and the
    // loading begins.
    tmr_active.setInterval(1);
    tmr_active.setSingleShot(true);
    connect(&tmr_active, &QTimer::timeout, this, &ShowController::onActiveTick);
    connect(&loader_, &ShowLoader::progress, this,
            [this](const QString& text) { bar_.ShowBarNotice(text, colours::kOrange); });
    connect(&loader_, &ShowLoader::catalogueLoaded, this, &ShowController::onCatalogueLoaded);
    connect(&loader_, &ShowLoader::finished, this, &ShowController::onLoadFinished);
}

ShowController::~ShowController()
{
    // What was handed over still reaches the disk; nothing of it is told any more.
    writes_.finish();
}

// playback_ and recovery_ start out with noSetlist_ and are told of the runner separately. All
// three must change together, or stopping and resuming would reach different runners.
void ShowController::setSetlistRunner(SetlistRunner& runner)
{
    setlist_ = &runner;
    playback_.setSetlistRunner(runner);
    recovery_.setSetlistRunner(runner);
}

// Polling starts before the setlist is loaded; the poller can ask for setlistLoaded through its
// first hook, which is why the flag is reset here first.
void ShowController::open()
{
    state_.selectedSlot = 0;
    state_.setlistLoaded = false;
    tmr_active.start();
    playback_.startMonitor();
    webRequests_.startPolling();
}

void ShowController::onActiveTick()
{
    tmr_active.stop();
    gomMain_.setVisible(true);
    state_.advertPath = platform::appPath(QStringLiteral("system/default.mp4"));
    stage_.placeShowWindow();
    gomMain_.setMediaFile(state_.advertPath);
    gomMain_.play();
    stage_.showBarAndFocus();
    Process_Load();
}

// ---------------------------------------------------------------------------------------------
// The input line

void ShowController::setInputText(const QString& text)
{
    // An unchanged text ends here, with no stage call and no new echo. As input_ is set before the
    // stage is told, a change reported back with the same text ends here too.
    if (text == input_)
        return;
    input_ = text;
    stage_.setInputText(text);
    onInputTextChanged();
}

// Only the last character is looked at, and each pass removes one: "12ab" becomes "12a", then
// "12", which is echoed as "12-" and four spaces. An emptied line leaves the bar alone.
void ShowController::onInputTextChanged()
{
    if (input_.isEmpty())
        return;
    const QChar last = input_.back();
    if (last < u'0' || last > u'9') {
        // The removal raises a second change, which echoes what remains.
        setInputText(input_.chopped(1));
        return;
    }
    const QString echo = inputEcho(input_);
    if (!echo.isEmpty())
        bar_.ShowBarNotice(QStringLiteral("入力中 ＞ ") + echo, colours::kWhite);
}

// ---------------------------------------------------------------------------------------------
// The queue

void ShowController::Process_Input()
{
    const QString text = input_;
    if (text.size() > 6) {
        // Only another part of the program can put such a text here; it is no number of the
        // queue, and a line the operator cannot see must not block the typing.
        state_.pendingReserver.clear();
        // Both pending fields go with the dropped text, otherwise the next typed song would carry
        // this reserver's name.
        state_.pendingGuest.clear();
        setInputText({});
        return;
    }
    const double value = platform::leadingNumber(text);
    // Casting a double beyond the int range is undefined, so anything from 1e9 up, and NaN,
    // becomes 0, which is no number of the queue.
    const int n = std::fabs(value) < 1e9 ? static_cast<int>(value) : 0;
    // The same rule decides what a setlist may reserve.
    bool accepted = true;
    switch (queueNumberKind(n)) {
    case QueueNumberKind::Song:
    case QueueNumberKind::SetlistPrint:
    case QueueNumberKind::SetlistStart: reserve(n); break;
    case QueueNumberKind::RandomSong: reserveRandom(); break;
    // An ignored number keeps its text in the line, so the operator can go on typing. The other
    // kinds clear it, even when reserve only showed an error.
    case QueueNumberKind::Ignored: accepted = false; break;
    }
    // Cleared whatever the outcome: a reserver belongs to one request only.
    state_.pendingReserver.clear();
    state_.pendingGuest.clear();
    if (accepted)
        setInputText({});
}

// Takes a copy of the catalogue's fields as they are now, so Process_Song_Top can call it again to
// refresh an entry. Guest and round are not catalogue fields; the caller sets them.
QueueEntry ShowController::catalogueEntry(int number, const QString& note) const
{
    const auto& cat = state_.catalogue;
    QueueEntry entry;
    entry.number = number;
    entry.title = cat.title(number);
    entry.tag = cat.tag(number);
    entry.detail = cat.detail(number);
    entry.file = cat.fileName(number);
    entry.note = note;
    // Only songs have a file name on disk; for setlist numbers the file field holds text or a
    // music path.
    if (isSongNumber(number))
        entry.fileBytes = cat.fileBytes(number);
    return entry;
}

// The slot must be the one enqueue returned, since the message is read back from the queue. Then
// the monitor is woken, so a waiting show can notice the new entry, and the list is brought up to
// date.
void ShowController::acceptReservation(int slot)
{
    const QueueEntry& entry = state_.queue.at(slot);
    bar_.ShowBarMessage(QStringLiteral("受付(") + twoDigits(slot) + QStringLiteral(") ＞ ") + entry.text() + entry.note,
                        colours::kWhite);
    playback_.wakeMonitor();
    Process_List();
}

static QString queueFullText()
{
    return QStringLiteral("エラー ＞ すでに") + QString::number(ReservationQueue::kCapacity) +
           QStringLiteral("曲予約されています");
}

void ShowController::reserve(int number)
{
    // An unregistered number is reported even when the queue is full; reserveRandom checks the
    // other way round.
    if (state_.catalogue.title(number).isEmpty()) {
        bar_.ShowBarMessage(kUnregistered, colours::kWhite);
        return;
    }
    if (state_.queue.lowestFreeSlot() == 0) {
        bar_.ShowBarMessage(queueFullText(), colours::kWhite);
        return;
    }
    QString note;
    // Setlist entries never carry a reserver, even if a name is pending.
    if (isSongNumber(number) && !state_.pendingReserver.isEmpty())
        note = platform::reserverNote(state_.pendingReserver);
    QueueEntry entry = catalogueEntry(number, note);
    // The guest goes only with a reserver's note, so a typed song has neither.
    if (!note.isEmpty())
        entry.guest = state_.pendingGuest;
    acceptReservation(enqueue(std::move(entry)));
}

// Puts the entry into the queue and returns its slot. The caller must have made sure a slot is
// free: on a full queue lowestFreeSlot gives 0, which is the started entry's slot. In arrival
// order, three waiting songs put the new one into slot 4.
int ShowController::enqueue(QueueEntry entry)
{
    if (state_.order != QueueOrder::Rotation) {
        const int slot = state_.queue.lowestFreeSlot();
        state_.queue.put(slot, std::move(entry));
        return slot;
    }
    // Rotation may choose a slot in the middle, so the entry is inserted and later ones move down.
    // The round is stored with it before the move, for later placements to read.
    const TurnRotation::Placement placed = state_.rotation.place(state_.queue, entry, playback_.intervalMark());
    entry.round = placed.round;
    state_.queue.insert(placed.slot, std::move(entry));
    return placed.slot;
}

// Picks a song number from autoNumbers, or 0 when nothing can be drawn. One draw usually settles
// it; the pool is searched only when that draw is queued or has lost its song. Of five songs with
// two queued, a second draw is made among the other three.
int ShowController::drawRandomSong()
{
    const auto& cat = state_.catalogue;
    const int count = int(state_.autoNumbers.size());
    // Also keeps drawIndex from being called with an empty pool.
    if (count == 0)
        return 0;
    std::unordered_set<int> queued;
    // Slot 0 is included so that the song started last is not drawn again at once. It may be empty
    // while others wait, hence the isFree test.
    for (int s = ReservationQueue::kStartedSlot; s <= state_.queue.count();
         ++s)
        if (!state_.queue.isFree(s))
            queued.insert(state_.queue.at(s).number);
    auto drawable = [&](int n) { return isSongNumber(n) && cat.occupied(n); };
    auto fresh = [&](int n) { return drawable(n) && !queued.count(n); };

    const int first = state_.autoNumbers[drawIndex(env_.random(), std::size_t(count))];
    if (fresh(first))
        return first;
    // The draw hit a song that waits or plays (or a number that lost its song): draw again
    // among the songs that do neither; when there are none, any drawable song will do.
    std::vector<int> freshPool;
    std::vector<int> anyPool;
    for (int i = 0; i < count; ++i) {
        const int n = state_.autoNumbers[i];
        if (!drawable(n))
            continue;
        anyPool.push_back(n);
        if (!queued.count(n))
            freshPool.push_back(n);
    }
    if (!freshPool.empty())
        return freshPool[drawIndex(env_.random(), freshPool.size())];
    // Every drawable song is queued by now, so a repeat is accepted; the first draw stands if it
    // still has a song.
    if (drawable(first))
        return first;
    if (!anyPool.empty())
        return anyPool[drawIndex(env_.random(), anyPool.size())];
    return 0;
}

void ShowController::reserveRandom()
{
    // The slot serves only as the test for a full queue; enqueue decides where the entry goes,
    // which under rotation may be elsewhere.
    const int slot = state_.queue.lowestFreeSlot();
    if (slot == 0) {
        bar_.ShowBarMessage(queueFullText(), colours::kWhite);
        return;
    }
    const int number = drawRandomSong();
    if (number == 0) {
        bar_.ShowBarMessage(kUnregistered, colours::kWhite);
        return;
    }
    // The empty note means a drawn song has no reserver and no guest.
    acceptReservation(enqueue(catalogueEntry(number, QString())));
}

// Tells whether the slot still holds the entry the request means. The queue may have moved since
// the page was read: a song seen in slot 3 stands in slot 2 once the head has started, and slot 3
// then holds another. Number and reserver name must both match; a number that does not parse is
// refused.
bool ShowController::noteEntryAt(int slot, const platform::RequestNoteFields& note) const
{
    // A change without a named entry (another front end) goes by its slot alone.
    if (!note.contains(platform::kNoteEntryNumber))
        return true;
    if (slot < 1 || slot > state_.queue.count())
        return false;
    const QueueEntry& entry = state_.queue.at(slot);
    bool ok = false;
    const int number = note.value(platform::kNoteEntryNumber).toInt(&ok);
    return ok && !entry.isEmpty() && entry.number == number &&
           platform::snapshotName(entry.note) == note.value(platform::kNoteEntryName);
}

void ShowController::Process_Song_Top()
{
    const int s = state_.selectedSlot;
    // Slot 0 means nothing is selected. A selection beyond the last waiting entry can be left over
    // from a longer queue; both end in the error with the selection cleared.
    if (s < 1 || state_.queue.count() < s) {
        state_.selectedSlot = 0;
        bar_.ShowBarMessage(QStringLiteral("ER-05"), colours::kRed);
        return;
    }
    // The entry is read afresh from the catalogue; its note stays.
    const QueueEntry moved = state_.queue.at(s);
    // moved has to be a copy: at() returns a reference to a slot, and after this call that slot
    // holds another entry. Moving slot 3 sends slots 1 and 2 to 2 and 3.
    state_.queue.moveToTop(s);
    // Its reserver and round stay: a turn moved forward is still that round's turn.
    QueueEntry head = catalogueEntry(moved.number, moved.note);
    head.guest = moved.guest;
    head.round = moved.round;
    state_.queue.put(ReservationQueue::kHeadSlot, std::move(head));
    // The slots have shifted, so the old selection would point at a different song.
    state_.selectedSlot = 0;
    const QueueEntry& top = state_.queue.at(ReservationQueue::kHeadSlot);
    bar_.ShowBarMessage(QStringLiteral("予約割込(01) ＞ ") + top.text() + top.note, colours::kYellow);
    Process_List();
}

void ShowController::Process_Song_Del()
{
    const int s = state_.selectedSlot;
    if (s < 1 || state_.queue.count() < s) {
        state_.selectedSlot = 0;
        bar_.ShowBarMessage(QStringLiteral("ER-06"), colours::kRed);
        return;
    }
    // Copied before the removal, because the entries after it move up and the message still needs
    // the removed one.
    const QueueEntry removed = state_.queue.at(s);
    state_.queue.remove(s);
    state_.selectedSlot = 0;
    bar_.ShowBarMessage(QStringLiteral("予約取消 ＞ ") + removed.text() + removed.note, colours::kRed);
    Process_List();
}

// ---------------------------------------------------------------------------------------------
// The setlist's steps, the volume and the jukebox

void ShowController::reserveSetlistStep(const QString& inputText)
{
    // Counted before the reservation, so a recovery file written during it already includes this
    // step and a restore does not reserve it twice. A step whose number is refused counts as well.
    ++state_.setlistSteps;
    setInputText(inputText);
    Process_Input();
}

void ShowController::changeVolume(int step)
{
    const int volume = gomMain_.volume() + step;
    // The notice shows the step's size and the volume asked for: from 50, a step of -5 gives
    // "Volume - 5 (45)".
    bar_.ShowBarNotice(QStringLiteral("Volume ") + (step < 0 ? u'-' : u'+') + u' ' + QString::number(std::abs(step)) +
                       QStringLiteral(" (") + QString::number(volume) + u')');
    gomMain_.setVolume(volume);
    saveRecovery();
}

void ShowController::toggleJukebox()
{
    state_.jukeboxOn = !state_.jukeboxOn;
    bar_.ShowBarMessage(state_.jukeboxOn ? QStringLiteral("jukebox on") : QStringLiteral("jukebox off"),
                        colours::kWhite);
    saveRecovery();
}

// ---------------------------------------------------------------------------------------------
// The end of the show

void ShowController::endShow()
{
    // ended_ is set in stopShow, so a second call, or one after endWithProgram, does nothing.
    if (ended_)
        return;
    // A loading still running stops here; nothing of it arrives later.
    loader_.stop();
    loading_ = false;
    finishEnd();
}

// Everything is stopped before the signal goes out, so its receivers find a show that has ended;
// the window closes last.
void ShowController::finishEnd()
{
    stopShow();
    Q_EMIT showEnded();
    stage_.closeShow();
}

// Ends the show without the signal and without closing the window, for when the program itself is
// ending.
void ShowController::endWithProgram()
{
    if (ended_)
        return;
    loader_.stop();
    loading_ = false;
    // While the loading runs the file is not the show's yet (a restore may still be to come).
    stopShow();
}

void ShowController::stopShow()
{
    // Set before anything is stopped, so a log failure reported from here on is no longer shown on
    // the bar.
    ended_ = true;
    stopTimers();
    webRequests_.stopPolling();
    setlist_->stop();
    // Only when endKeeping agrees are the song on air and the show's end logged. This comes before
    // the drain, so those log lines are written too.
    if (recovery_.endKeeping()) {
        playback_.endSongOnAir(ShowLogEvent::Skip, QStringLiteral("ショー終了"));
        log_.showEnded();
    }
    // The song is over: the window may wait for the disk now. Whatever ends the program after
    // this finds the files written and the recovery file gone.
    writes_.drain();
}

void ShowController::stopTimers()
{
    tmr_active.stop();
    playback_.stop();
    recovery_.stopTicking();
}

// ---------------------------------------------------------------------------------------------
// The restore's second half

void ShowController::tellLogFailure(const QString& text)
{
    if (ended_)
        return;
    // Held back during the loading instead of being shown at once; a later failure replaces an
    // earlier one.
    if (loading_) {
        heldLogFailure_ = text;
        return;
    }
    bar_.ShowBarMessage(text, colours::kRed);
}

void ShowController::resumeRestored(const RecoveryState& r)
{
    log_.restored(int(r.slots.size()) - (r.slots.empty() || r.slots.front().isEmpty() ? 1 : 0));
    recovery_.resumeRestored(r);
}

}  // namespace vemo::show
