#include "show/ShowController.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cmath>
#include <unordered_set>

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
const QString kNoReservations = QStringLiteral("予約がありません");

bool isSongNumber(int n) { return n >= catalogue::kFirstSongNumber && n <= catalogue::kLastSongNumber; }

// Index into a pool of `size` entries from a uniform number in [0, 1).
int drawIndex(double r, std::size_t size)
{
    if (!(r >= 0.0))
        r = 0.0;
    const auto k = static_cast<std::size_t>(std::floor(r * double(size)));
    return static_cast<int>(std::min(k, size - 1));
}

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
    return env;
}

}  // namespace

QString failureText(player::PlaybackFailure reason)
{
    switch (reason) {
    case player::PlaybackFailure::Missing: return QStringLiteral("ファイルがありません");
    case player::PlaybackFailure::Empty: return QStringLiteral("ファイルが空です");
    case player::PlaybackFailure::Unreadable: return QStringLiteral("ファイルを読み込めません");
    case player::PlaybackFailure::NotMedia: return QStringLiteral("動画ファイルではありません");
    case player::PlaybackFailure::Broken: break;
    }
    return QStringLiteral("ファイルが壊れています");
}

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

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
                               QObject* parent)
    : QObject(parent),
      gomMain_(gomMain),
      bar_(bar),
      env_(withDefaults(std::move(environment))),
      webRequests_(WebRequestPoller::Hooks{
          [this] { return state_.setlistLoaded; },
          [this](const QString& number, const QString& name) {
              state_.pendingReserver = name;
              setInputText(number);
              Process_Input();
          },
          [this](int slot) {
              state_.selectedSlot = slot;
              Process_Song_Top();
          },
          [this](int slot) {
              state_.selectedSlot = slot;
              Process_Song_Del();
          }})
{
    state_.onlineFolder = resolveOnlineFolder(QString());
    log_ = ShowLog([this] { return env_.now(); });
    tmr_active.setInterval(1);
    tmr_active.setSingleShot(true);
    tmr_checker.setInterval(500);
    tmr_margin.setInterval(5000);
    // The next song starts 5 s after the monitor noticed the end: Qt's default (coarse) timers may
    // fire 5 % late, a quarter of a second on the interval.
    tmr_checker.setTimerType(Qt::PreciseTimer);
    tmr_margin.setTimerType(Qt::PreciseTimer);
    connect(&tmr_active, &QTimer::timeout, this, &ShowController::onActiveTick);
    connect(&loader_, &ShowLoader::progress, this,
            [this](const QString& text) { bar_.ShowBarNotice(text, colours::kOrange); });
    connect(&loader_, &ShowLoader::catalogueLoaded, this, &ShowController::onCatalogueLoaded);
    connect(&loader_, &ShowLoader::finished, this, &ShowController::onLoadFinished);
    connect(&tmr_checker, &QTimer::timeout, this, &ShowController::onCheckerTick);
    connect(&tmr_margin, &QTimer::timeout, this, &ShowController::onMarginTick);
    gomMain_.setFailureHandler(
        [this](const QString& path, player::PlaybackFailure reason) { onPlayerFailure(path, reason); });
    tmr_recovery.setInterval(3000);
    connect(&tmr_recovery, &QTimer::timeout, this, &ShowController::onRecoveryTick);
}

ShowController::~ShowController() { gomMain_.setFailureHandler({}); }

void ShowController::open()
{
    state_.selectedSlot = 0;
    state_.setlistLoaded = false;
    tmr_active.start();
    tmr_checker.start();
    webRequests_.tmr_online_checker.start();
}

void ShowController::onActiveTick()
{
    tmr_active.stop();
    gomMain_.setVisible(true);
    state_.advertPath = platform::appPath(QStringLiteral("system/default.mp4"));
    if (stage_)
        stage_->placeShowWindow();
    gomMain_.setMediaFile(state_.advertPath);
    gomMain_.play();
    if (stage_)
        stage_->showBarAndFocus();
    Process_Load();
}

// ---------------------------------------------------------------------------------------------
// The input line

void ShowController::setInputText(const QString& text)
{
    if (text == input_)
        return;
    input_ = text;
    if (stage_)
        stage_->setInputText(text);
    onInputTextChanged();
}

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
        setInputText({});
        return;
    }
    const double value = platform::leadingNumber(text);
    const int n = std::fabs(value) < 1e9 ? static_cast<int>(value) : 0;
    // The same rule decides what a setlist may reserve.
    bool accepted = true;
    switch (queueNumberKind(n)) {
    case QueueNumberKind::Song:
    case QueueNumberKind::SetlistPrint:
    case QueueNumberKind::SetlistStart: reserve(n); break;
    case QueueNumberKind::RandomSong: reserveRandom(); break;
    case QueueNumberKind::Ignored: accepted = false; break;
    }
    state_.pendingReserver.clear();
    if (accepted)
        setInputText({});
}

QueueEntry ShowController::catalogueEntry(int number, const QString& note) const
{
    const auto& cat = state_.catalogue;
    QueueEntry entry{number, cat.title(number), cat.tag(number), cat.detail(number), cat.fileName(number), note, {}};
    if (isSongNumber(number))
        entry.fileBytes = cat.fileBytes(number);
    return entry;
}

void ShowController::acceptReservation(int slot)
{
    const QueueEntry& entry = state_.queue.at(slot);
    bar_.ShowBarMessage(QStringLiteral("受付(") + twoDigits(slot) + QStringLiteral(") ＞ ") + entry.text() + entry.note,
                        colours::kWhite);
    // While a setlist entry is on screen the monitor rests: the entry's end switches it on and the
    // new song follows after the usual interval, instead of starting hidden behind the text.
    if (!setlist_ || !setlist_->entryRunning())
        tmr_checker.start();
    Process_List();
}

static QString queueFullText()
{
    return QStringLiteral("エラー ＞ すでに") + QString::number(ReservationQueue::kCapacity) +
           QStringLiteral("曲予約されています");
}

void ShowController::reserve(int number)
{
    if (state_.catalogue.title(number).isEmpty()) {
        bar_.ShowBarMessage(kUnregistered, colours::kWhite);
        return;
    }
    const int slot = state_.queue.lowestFreeSlot();
    if (slot == 0) {
        bar_.ShowBarMessage(queueFullText(), colours::kWhite);
        return;
    }
    QString note;
    if (isSongNumber(number) && !state_.pendingReserver.isEmpty())
        note = platform::reserverNote(state_.pendingReserver);
    state_.queue.put(slot, catalogueEntry(number, note));
    acceptReservation(slot);
}

int ShowController::drawRandomSong()
{
    const auto& cat = state_.catalogue;
    const int count = int(state_.autoNumbers.size());
    if (count == 0)
        return 0;
    std::unordered_set<int> queued;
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
    if (drawable(first))
        return first;
    if (!anyPool.empty())
        return anyPool[drawIndex(env_.random(), anyPool.size())];
    return 0;
}

void ShowController::reserveRandom()
{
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
    state_.queue.put(slot, catalogueEntry(number, QString()));
    acceptReservation(slot);
}

void ShowController::Process_Song_Top()
{
    const int s = state_.selectedSlot;
    if (s < 1 || state_.queue.count() < s) {
        state_.selectedSlot = 0;
        bar_.ShowBarMessage(QStringLiteral("ER-05"), colours::kRed);
        return;
    }
    // The entry is read afresh from the catalogue; its note stays.
    const QueueEntry moved = state_.queue.at(s);
    state_.queue.moveToTop(s);
    state_.queue.put(ReservationQueue::kHeadSlot, catalogueEntry(moved.number, moved.note));
    state_.selectedSlot = 0;
    const QueueEntry& head = state_.queue.at(ReservationQueue::kHeadSlot);
    bar_.ShowBarMessage(QStringLiteral("予約割込(01) ＞ ") + head.text() + head.note, colours::kYellow);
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
    const QueueEntry removed = state_.queue.at(s);
    state_.queue.remove(s);
    state_.selectedSlot = 0;
    bar_.ShowBarMessage(QStringLiteral("予約取消 ＞ ") + removed.text() + removed.note, colours::kRed);
    Process_List();
}

// ---------------------------------------------------------------------------------------------
// The playback cycle

bool ShowController::songLoaded() const { return gomMain_.mediaFile() != state_.advertPath; }

bool ShowController::advertisementShowing() const
{
    return !loading_ && !ended_ && !songLoaded() && !(setlist_ && setlist_->entryRunning());
}

void ShowController::holdAdvert()
{
    gomMain_.stop();
    gomMain_.setMediaFile(state_.advertPath);
    gomMain_.play();
    gomMain_.stop();
}

void ShowController::onCheckerTick()
{
    if (gomMain_.playState() != PlayState::Stopped)
        return;
    // The song on air has reached its end.
    endSongOnAir(ShowLogEvent::Finish);
    const QueueEntry& head = state_.queue.at(ReservationQueue::kHeadSlot);
    if (!head.isEmpty()) {
        if (intervalMark_)
            return;
        intervalMark_ = true;
        tmr_margin.start();
        holdAdvert();
        log_.advertisement();
        if (failureStanding())
            return;
        if (isSongNumber(head.number))
            bar_.ShowBarMessage(QStringLiteral("５秒後に再生します...") + head.text() + head.note, colours::kWhite);
        else
            bar_.ShowBarMessage(QStringLiteral("Next ... Setlist information"), colours::kWhite);
        return;
    }

    tmr_checker.stop();
    if (bar_.idleMark()) {
        if (!failureStanding())
            bar_.ShowBarMessage(kNoReservations, colours::kWhite);
        // The reserver notes go too: slot 0 is listed in the snapshot and must not name the
        // reserver of a song that is gone.
        state_.queue.clear();
        Process_List();
        if (state_.jukeboxOn) {
            setInputText(QString::number(ShowState::kRandomSongNumber));
            Process_Input();
        }
    }
    holdAdvert();
    // The snapshot goes with the empty queue; a song the jukebox has just reserved keeps it.
    if (state_.queue.count() == 0)
        QFile::remove(snapshotPath());
}

void ShowController::onMarginTick()
{
    tmr_margin.stop();
    intervalMark_ = false;
    const QueueEntry& head = state_.queue.at(ReservationQueue::kHeadSlot);
    if (head.isEmpty())
        return;
    if (isSongNumber(head.number)) {
        bar_.ShowBarMessage(QStringLiteral("再生 ＞ ") + head.text() + head.note, colours::kWhite);
        endSongOnAir(ShowLogEvent::Finish);
        songOnAir_ = head;
        log_.songStarted(head);
        startedSongPath_ = songPath(head);
        startedSongNumber_ = head.number;
        gomMain_.setMediaFile(startedSongPath_);
        gomMain_.play();
        takeHead();
        return;
    }
    log_.setlistEntry(head);
    if (setlist_)
        setlist_->startEntry(*this);
    else
        takeHead();
}

bool ShowController::failureStanding() const { return !failureText_.isEmpty() && bar_.text() == failureText_; }

void ShowController::onPlayerFailure(const QString& path, player::PlaybackFailure reason)
{
    if (ended_)
        return;
    if (path == state_.advertPath) {
        Process_Advert_Failed(reason);
        return;
    }
    const QueueEntry& started = state_.queue.at(ReservationQueue::kStartedSlot);
    if (startedSongPath_.isEmpty() || path != startedSongPath_ || started.number != startedSongNumber_)
        return;
    Process_Song_Failed(started, reason);
}

void ShowController::Process_Song_Failed(const QueueEntry& entry, player::PlaybackFailure reason)
{
    const QueueEntry failed = entry;  // `entry` may be the slot that is cleared below
    songFailed(failureText(reason));
    startedSongPath_.clear();
    startedSongNumber_ = 0;
    failureText_ = QStringLiteral("再生できません ＞ ") + failed.text() + failed.note + QStringLiteral("（") +
                   failureText(reason) + QStringLiteral("）");
    bar_.ShowBarMessage(failureText_, colours::kRed);
    if (state_.queue.at(ReservationQueue::kStartedSlot).number == failed.number) {
        state_.queue.put(ReservationQueue::kStartedSlot, QueueEntry{});
        Process_List();
    }
    // The monitor sees the player stopped and goes on with the queue.
    if (!tmr_checker.isActive() && !(setlist_ && setlist_->entryRunning()))
        tmr_checker.start();
}

void ShowController::Process_Advert_Failed(player::PlaybackFailure reason)
{
    if (advertFailureTold_)
        return;
    if (loading_) {
        advertFailurePending_ = reason;
        return;
    }
    advertFailureTold_ = true;
    advertFailurePending_.reset();
    bar_.ShowBarMessage(QStringLiteral("エラー ＞ 広告動画を再生できません（") + failureText(reason) +
                            QStringLiteral("）：") + platform::nativePath(state_.advertPath),
                        colours::kRed);
}

void ShowController::endSongOnAir(ShowLogEvent event, const QString& reason)
{
    if (!songOnAir_)
        return;
    const QueueEntry song = *std::exchange(songOnAir_, std::nullopt);
    log_.append(event, song, reason);
}

void ShowController::songFailed(const QString& reason) { endSongOnAir(ShowLogEvent::Fail, reason); }

QString ShowController::songPath(const QueueEntry& entry) const
{
    // The file by the bytes of its folder's and its own name: two names shown alike are two files.
    const QByteArray file = entry.fileBytes.isEmpty() ? entry.file.toUtf8() : entry.fileBytes;
    return platform::pathText(platform::fileSystemPath(platform::appPath(QStringLiteral("movies"))) + '/' +
                              state_.catalogue.folderBytesInSlot(entry.number / 10000 - 10) + '/' + file);
}

void ShowController::reserveSetlistStep(const QString& inputText)
{
    ++state_.setlistSteps;
    setInputText(inputText);
    Process_Input();
}

void ShowController::setCycleTimers(bool on)
{
    if (on) {
        tmr_checker.start();
        tmr_margin.start();
    } else {
        tmr_checker.stop();
        tmr_margin.stop();
    }
}

void ShowController::takeHead()
{
    state_.queue.takeHead();
    Process_List();
}

void ShowController::endShow()
{
    if (ended_)
        return;
    // A loading still running stops here; nothing of it arrives later.
    loader_.stop();
    loading_ = false;
    finishEnd();
}

void ShowController::finishEnd()
{
    ended_ = true;
    tmr_active.stop();
    tmr_checker.stop();
    tmr_margin.stop();
    tmr_recovery.stop();
    if (recoveryActive_) {
        recoveryActive_ = false;
        recovery_->remove();
        endSongOnAir(ShowLogEvent::Skip, QStringLiteral("ショー終了"));
        log_.showEnded();
    }
    webRequests_.tmr_online_checker.stop();
    if (setlist_)
        setlist_->stop();
    Q_EMIT showEnded();
    if (stage_)
        stage_->closeShow();
}

void ShowController::stopTimers()
{
    tmr_active.stop();
    tmr_checker.stop();
    tmr_margin.stop();
    tmr_recovery.stop();
}

void ShowController::endWithProgram()
{
    if (ended_)
        return;
    ended_ = true;
    loader_.stop();
    loading_ = false;
    tmr_active.stop();
    tmr_checker.stop();
    tmr_margin.stop();
    tmr_recovery.stop();
    webRequests_.tmr_online_checker.stop();
    if (setlist_)
        setlist_->stop();
    // While the loading runs the file is not the show's yet (a restore may still be to come).
    if (recoveryActive_) {
        recoveryActive_ = false;
        recovery_->remove();
        endSongOnAir(ShowLogEvent::Skip, QStringLiteral("ショー終了"));
        log_.showEnded();
    }
}

// ---------------------------------------------------------------------------------------------
// What the keys do

namespace {

const QString kPauseSign = QStringLiteral("Ｐ　Ａ　Ｕ　Ｓ　Ｅ");

}  // namespace

QString ShowController::slotZeroText() const { return state_.queue.at(ReservationQueue::kStartedSlot).text(); }

void ShowController::showPlayerAgain()
{
    if (!gomMain_.isVisible()) {
        gomMain_.setVisible(true);
        if (stage_)
            stage_->setLoadingText(QString());
    }
}

void ShowController::pauseOrResume()
{
    const PlayState playState = gomMain_.playState();
    if (playState == PlayState::Playing) {
        bar_.ShowBarMessage(QStringLiteral("一時停止 ＞ ") + slotZeroText(), colours::kWhite);
        gomMain_.pause();
        gomMain_.setVisible(false);
        if (stage_)
            stage_->setLoadingText(kPauseSign);
    } else if (playState == PlayState::Paused) {
        bar_.ShowBarMessage(QStringLiteral("再生 ＞ ") + slotZeroText(), colours::kWhite);
        gomMain_.setVisible(true);
        gomMain_.play();
        if (stage_)
            stage_->setLoadingText(QString());
    }
}

void ShowController::stopSong()
{
    endSongOnAir(ShowLogEvent::Skip, QStringLiteral("停止(F4)"));
    gomMain_.stop();
    showPlayerAgain();
    Process_List();
}

void ShowController::replaySong()
{
    bar_.ShowBarMessage(QStringLiteral("再生 ＞ ") + slotZeroText(), colours::kWhite);
    if (songOnAir_) {
        endSongOnAir(ShowLogEvent::Skip, QStringLiteral("リプレイ(F5)"));
        songOnAir_ = state_.queue.at(ReservationQueue::kStartedSlot);
        log_.songStarted(*songOnAir_);
    }
    showPlayerAgain();
    gomMain_.stop();
    gomMain_.play();
}

void ShowController::changeVolume(int step)
{
    const int volume = gomMain_.volume() + step;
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
// The recovery file

RecoveryState ShowController::recoveryState() const
{
    RecoveryState r;
    const int count = state_.queue.count();
    r.slots.reserve(std::size_t(count) + 1);
    for (int slot = ReservationQueue::kStartedSlot; slot <= count; ++slot)
        r.slots.push_back(state_.queue.at(slot));
    const QueueEntry& zero = state_.queue.at(ReservationQueue::kStartedSlot);
    if (setlist_ && setlist_->entryRunning()) {
        r.running = RecoveryState::Running::Setlist;
        r.setlistTag = setlist_->entryTag();
    } else if (!zero.isEmpty() && isSongNumber(zero.number) && songLoaded() &&
               gomMain_.playState() != PlayState::Stopped) {
        r.running = RecoveryState::Running::Song;
        r.positionMs = std::max<qint64>(0, std::llround(gomMain_.position() * 1000.0));
    }
    r.volume = gomMain_.volume();
    r.jukeboxOn = state_.jukeboxOn;
    r.setlistSteps = state_.setlistSteps;
    r.setlistLoaded = state_.setlistLoaded;
    r.addRequest = webRequests_.addTaken();
    r.changeRequest = webRequests_.changeTaken();
    return r;
}

void ShowController::saveRecovery()
{
    if (!recoveryActive_)
        return;
    const Status written = recovery_->write(recoveryState());
    // Told once when writing starts failing and once when it works again, like the snapshot.
    if (!written.ok()) {
        if (!recoveryFailing_) {
            recoveryFailing_ = true;
            bar_.ShowBarMessage(QStringLiteral("エラー ＞ 復元ファイルを書き込めません：") +
                                    platform::nativePath(RecoveryStore::path()),
                                colours::kRed);
        }
    } else if (recoveryFailing_) {
        recoveryFailing_ = false;
    }
}

void ShowController::onRecoveryTick() { saveRecovery(); }

void ShowController::applyRestore(const RecoveryState& r)
{
    // Reservations typed while the catalogue loaded go behind the restored ones.
    std::vector<QueueEntry> typed;
    for (int slot = ReservationQueue::kHeadSlot; slot <= state_.queue.count(); ++slot)
        typed.push_back(state_.queue.at(slot));
    state_.queue.clear();
    int slot = ReservationQueue::kStartedSlot;
    for (QueueEntry entry : r.slots) {
        // The recovery file keeps the names as text; the bytes on disk come from the catalogue.
        if (isSongNumber(entry.number) && state_.catalogue.fileName(entry.number) == entry.file)
            entry.fileBytes = state_.catalogue.fileBytes(entry.number);
        state_.queue.put(slot++, std::move(entry));
    }
    for (QueueEntry& entry : typed) {
        const int free = state_.queue.lowestFreeSlot();
        if (free == 0)
            break;
        state_.queue.put(free, std::move(entry));
    }
    state_.jukeboxOn = r.jukeboxOn;
    state_.setlistSteps = r.setlistSteps;
    if (r.volume >= 0)
        gomMain_.setVolume(r.volume);
    webRequests_.setTaken(r.addRequest, r.changeRequest);
}

void ShowController::resumeRestored(const RecoveryState& r)
{
    const QueueEntry zero = state_.queue.at(ReservationQueue::kStartedSlot);
    log_.restored(int(r.slots.size()) - (r.slots.empty() || r.slots.front().isEmpty() ? 1 : 0));
    if (r.running == RecoveryState::Running::Song && isSongNumber(zero.number)) {
        songOnAir_ = zero;
        bar_.ShowBarMessage(QStringLiteral("再生 ＞ ") + zero.text() + zero.note, colours::kWhite);
        startedSongPath_ = songPath(zero);
        startedSongNumber_ = zero.number;
        gomMain_.setMediaFile(startedSongPath_);
        gomMain_.playFrom(double(std::max<qint64>(0, r.positionMs - kResumeBackMs)) / 1000.0);
    } else if (r.running == RecoveryState::Running::Setlist && setlist_ && !zero.isEmpty() &&
               !isSongNumber(zero.number)) {
        setlist_->resumeEntry(*this, r.setlistTag);
    } else {
        bar_.ShowBarMessage(QStringLiteral("復元 ＞ 予約") + QString::number(state_.queue.count()) +
                                QStringLiteral("曲を戻しました"),
                            colours::kWhite);
    }
}

}  // namespace vemo::show
