// Twelve hours of a show in virtual time: the real show logic, setlist execution, web poller and
// marquee bar on a small library, their own timers firing on the virtual clock, a player that
// plays each file for its length, and an operator and a web front end acting at random (fixed
// seed): typed numbers (valid, unknown, ignored), Space, every command key with and without its
// confirmation, reservation and change requests (valid, malformed, empty, huge), the jukebox on
// and off, songs that end, songs that fail to open, setlist entries.
//
// After every timer event and every action the queue rules hold (ShowInvariants.h), no
// reservation is lost (every accepted one was started, cancelled or still waits), the show never
// stands still with entries waiting, and the next entry starts at most 5.6 s after a song ended
// (the virtual clock lets timers be as late as Qt allows them to be).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <map>
#include <sys/stat.h>
#include <random>

#include "VirtualClock.h"
#include "platform/AppFolder.h"
#include "platform/TextCodec.h"
#include "reliability/ShowInvariants.h"
#include "show/SetlistExecution.h"
#include "show/ShowAssembly.h"
#include "show/ShowController.h"
#include "show/WebRequest.h"
#include "support/ShowStageFakes.h"
#include "support/TestSupport.h"

using namespace vemo;
using namespace vemo::show;
using vemo::reliability::VirtualClock;

namespace {

constexpr qint64 kSecond = 1000;
constexpr qint64 kMinute = 60 * kSecond;
constexpr qint64 kHour = 60 * kMinute;
constexpr qint64 kShowLength = 12 * kHour;
constexpr qint64 kLongestSong = 5 * kMinute;
// From the end of a song to the start of the next entry waiting: the 5 s interval, up to 0.5 s
// until the monitor notices the end, and 0.1 s to spare.
constexpr qint64 kLongestGap = 5600;
// Longest a waiting entry may wait for the show to move on: a song of the longest length, the
// interval and the monitor's tick, and a margin.
constexpr qint64 kLongestStandstill = kLongestSong + 5500 + 30 * kSecond;

VirtualClock& virtualClock()
{
    auto* clock = qobject_cast<VirtualClock*>(QCoreApplication::eventDispatcher());
    if (!clock)
        throw std::runtime_error("the long show needs its own main (long_show_main.cpp)");
    return *clock;
}

class LongShow {
public:
    explicit LongShow(unsigned seed) : rng_(seed), drawRng_(seed + 1)
    {
        platform::setAppFolder(home_.path());
        buildLibrary();
        settings_ = {QStringLiteral("guest"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                     QStringLiteral("0"), QStringLiteral("web/vemo")};

        ShowEnvironment env;
        env.settingsEntry = [this](int n) { return settings_.value(n); };
        env.random = [this] { return std::uniform_real_distribution<double>(0.0, 1.0)(drawRng_); };
        env.now = [] { return virtualClock().now(); };
        env.showCatalogueMessage = [this](const QString& m) { failures_ << QStringLiteral("catalogue: ") + m; };
        env.endProgram = [this] { failures_ << QStringLiteral("the program was ended"); };

        for (show::test::FakePlayer* p : {&gomMain_, &gomStart_}) {
            p->vol = 50;  // half volume: the volume keys move it both ways
            p->clock = [] { return virtualClock().elapsedMs(); };
            p->duration = [this](const QString& path) { return lengthOf(path); };
            p->opens = [](const QString& path) {
                QFile f(path);
                return f.open(QIODevice::ReadOnly) && !f.read(7).startsWith("garbage");
            };
        }
        gomMain_.loaded = [this](const QString& path) {
            if (path.contains(QStringLiteral("/movies/"))) {
                ++songsStarted_;
                entryStarted();
            }
        };
        surface_.onText = [this](const QString& text) { onBarText(text); };

        bar_ = std::make_unique<MarqueeBar>(&surface_);
        assembly_ = std::make_unique<ShowAssembly>(ShowWiring{.gomMain = gomMain_,
                                                              .bar = *bar_,
                                                              .environment = env,
                                                              .stage = &stage_,
                                                              .list = &list_,
                                                              .gomStart = &gomStart_,
                                                              .recovery = &recovery_});
        show_ = &assembly_->show();
    }

    // Opens the show as the window does and lets it load, then deletes two songs' files (their
    // catalogue entries now point at nothing).
    void open()
    {
        show_->open();
        // The start tick (1 ms) starts the loading; the catalogue is built on a thread of its own
        // in real time, with the virtual clock standing still meanwhile.
        advance(1);
        EXPECT_TRUE(waitUntilLoaded(*show_, 60000));
        advance(99);
        for (const char* gone : {"movies/Broken/Missing one.mp4", "movies/Broken/Missing two.mp4"})
            QFile::remove(home_.path(QString::fromLatin1(gone)));
        check("after loading");
    }

    void run(qint64 length)
    {
        while (virtualClock().elapsedMs() < length && failures_.isEmpty()) {
            const qint64 pause = std::clamp<qint64>(
                qint64(std::exponential_distribution<double>(1.0 / 20000.0)(rng_)), 200, 2 * kMinute);
            advance(std::min(pause, length - virtualClock().elapsedMs()));
            act();
            check("after an action");
        }
    }

    // Esc, Esc: the show ends and its timers stop.
    void end()
    {
        assembly_->keys().onKeyDown(keys::kEscape);
        assembly_->keys().onKeyDown(keys::kEscape);
        advance(10 * kSecond);
    }

    QStringList failures_;
    std::map<QString, int> actions;
    int songsStarted_ = 0;
    int setlistStarted_ = 0;
    int accepted_ = 0;
    int cancelled_ = 0;
    qint64 events_ = 0;
    qint64 longestGap = 0;
    int gaps = 0;
    show::test::FakePlayer gomMain_;
    show::test::FakePlayer gomStart_;
    show::test::FakeStage stage_;
    show::test::MemoryRecoveryFiles recoveryFiles_;
    RecoveryStore recovery_{recoveryFiles_};
    std::unique_ptr<ShowAssembly> assembly_;
    ShowController* show_ = nullptr;  // the assembly's
    vemo::test::TempHome home_;

private:
    void buildLibrary()
    {
        for (int i = 1; i <= 14; ++i)
            home_.write(QStringLiteral("movies/Anime/【Anime】Song %1｛TV｝.mp4").arg(i), "video");
        home_.write(QStringLiteral("movies/Anime/[100500]Fixed opening.mp4"), "video");
        for (int i = 1; i <= 14; ++i)
            home_.write(QStringLiteral("movies/Pops/Pop song %1.mp4").arg(i), "video");
        for (int i = 1; i <= 3; ++i)
            home_.write(QStringLiteral("movies/Broken/Garbage %1.mp4").arg(i), "garbage bytes");
        home_.write(QStringLiteral("movies/Broken/Missing one.mp4"), "video");
        home_.write(QStringLiteral("movies/Broken/Missing two.mp4"), "video");
        home_.write(QStringLiteral("system/default.mp4"), "advert");
        home_.write(QStringLiteral("system/wait.mp3"), "music");
        // The show opens at 17:55: two texts, two songs and two start waits (with and without
        // waiting music) before the evening starts at 19:30. The waits lie well ahead of the
        // entries before them: a start time already passed waits until the next day, and
        // reservations taken in meanwhile wait for the entry's end.
        home_.write(QStringLiteral("system/setlist.txt"),
                    platform::encodeText(QStringLiteral("print(5,1,ようこそ\\n[tj])\r\n"
                                                        "play(100500)\r\n"
                                                        "start(19:00,system\\wait.mp3)\r\n"
                                                        "print(3,3,Next [te])\r\n"
                                                        "play(110000,開幕の曲)\r\n"
                                                        "start(19:30)\r\n")));
    }

    // Playing length of a file: the advertisement 15 s, the waiting music 20 s, songs 1 to 5
    // minutes (fixed per file).
    qint64 lengthOf(const QString& path)
    {
        if (path.endsWith(QStringLiteral("default.mp4")))
            return 15 * kSecond;
        if (path.endsWith(QStringLiteral("wait.mp3")))
            return 20 * kSecond;
        auto it = lengths_.find(path);
        if (it == lengths_.end())
            it = lengths_.emplace(path, std::uniform_int_distribution<qint64>(kMinute, kLongestSong)(rng_)).first;
        return it->second;
    }

    void onBarText(const QString& text)
    {
        if (text.startsWith(QStringLiteral("受付(")))
            ++accepted_;
        else if (text.startsWith(QStringLiteral("予約取消 ＞")))
            ++cancelled_;
        else if (text == QStringLiteral("Setlist information")) {
            ++setlistStarted_;
            entryStarted();
        }
    }

    // An entry starts. When a song ended (or was stopped) with entries waiting all the while
    // since, the next one starts after the interval and the monitor's notice: at most 5.6 s.
    void entryStarted()
    {
        const qint64 now = virtualClock().elapsedMs();
        const qint64 ended = gomMain_.songEndedAt;
        if (ended >= 0 && lastEmptyAt_ < ended) {
            const qint64 gap = now - ended;
            longestGap = std::max(longestGap, gap);
            ++gaps;
            if (gap > kLongestGap)
                failures_ << QStringLiteral("%1 ms from the end of a song to the next entry at %2")
                                 .arg(gap)
                                 .arg(virtualClock().now().toString(QStringLiteral("HH:mm:ss.zzz")));
        }
        gomMain_.songEndedAt = -1;
        progress();
    }

    void progress() { lastProgress_ = virtualClock().elapsedMs(); }

    void advance(qint64 ms)
    {
        events_ += virtualClock().advance(ms, [this] { check("after a timer event"); });
    }

    void check(const char* when)
    {
        if (!failures_.isEmpty())
            return;
        // What the event handed to the show's writer is on the disk before the files are read.
        show_->drainWrites();
        const ShowState& st = show_->state();
        const QString at = QStringLiteral(" at %1 (%2)")
                               .arg(virtualClock().now().toString(QStringLiteral("HH:mm:ss.zzz")), QLatin1String(when));
        // The snapshot file is read again whenever the queue or the file may have changed: the
        // queue's texts are shared, so a slot that changed holds other text data (or another
        // number); a rewritten file is a new file (a safe write renames a new one over it).
        const Fingerprint now = fingerprint(st);
        const bool fileCheck = now != lastFingerprint_;
        lastFingerprint_ = now;
        const QString broken =
            reliability::checkShowInvariants(st, fileCheck ? show_->snapshotPath() : QString());
        if (!broken.isEmpty())
            failures_ << broken + at;
        if (accepted_ != songsStarted_ + setlistStarted_ + cancelled_ + st.queue.count())
            failures_ << QStringLiteral("reservations lost: %1 accepted, %2 songs and %3 setlist entries started, "
                                        "%4 cancelled, %5 waiting")
                             .arg(accepted_)
                             .arg(songsStarted_)
                             .arg(setlistStarted_)
                             .arg(cancelled_)
                             .arg(st.queue.count()) +
                             at;
        // The show moves on while entries wait, unless the operator paused it or a setlist entry
        // runs (a start wait may last until its time).
        const bool held = gomMain_.playState() == player::PlayState::Paused || assembly_->setlist()->entryRunning();
        if (st.queue.count() == 0)
            lastEmptyAt_ = virtualClock().elapsedMs();
        if (st.queue.count() == 0 || held)
            progress();
        else if (virtualClock().elapsedMs() - lastProgress_ > kLongestStandstill)
            failures_ << QStringLiteral("%1 entries wait and nothing started for %2 s")
                             .arg(st.queue.count())
                             .arg((virtualClock().elapsedMs() - lastProgress_) / 1000) +
                             at;
        if (stage_.closed != 0)
            failures_ << QStringLiteral("the show window closed") + at;
    }

    struct SlotPrint {
        int number;
        const void* title;
        qsizetype titleSize;
        const void* tag;
        const void* detail;
        const void* note;
        qsizetype noteSize;
        bool operator==(const SlotPrint&) const = default;
    };
    struct Fingerprint {
        int count = -1;
        std::array<SlotPrint, ReservationQueue::kSlots> slots{};
        qint64 inode = -1, size = -1, changed = -1;
        bool operator==(const Fingerprint&) const = default;
    };
    Fingerprint fingerprint(const ShowState& st) const
    {
        Fingerprint f;
        f.count = st.queue.count();
        for (int s = 0; s < ReservationQueue::kSlots; ++s) {
            const QueueEntry& e = st.queue.at(s);
            f.slots[s] = {e.number,           e.title.constData(),  e.title.size(), e.tag.constData(),
                          e.detail.constData(), e.note.constData(), e.note.size()};
        }
        struct stat info;
        if (::stat(QFile::encodeName(show_->snapshotPath()).constData(), &info) == 0) {
            f.inode = qint64(info.st_ino);
            f.size = qint64(info.st_size);
            f.changed = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        }
        return f;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
    bool coin() { return pick(2) == 0; }

    // Types text into the input line as the keyboard does: key down, then the text change (the
    // line takes at most six characters).
    void type(const QString& text)
    {
        for (QChar c : text) {
            QString now = show_->inputText();
            if (now.size() >= 6)
                break;
            assembly_->keys().onKeyDown(c == u' ' ? keys::kSpace : 0);
            show_->setInputText(show_->inputText() + c);
        }
    }
    void clearInput()
    {
        while (!show_->inputText().isEmpty()) {
            assembly_->keys().onKeyDown(keys::kBackspace);
            show_->setInputText(show_->inputText().chopped(1));
        }
    }
    void key(int code, bool confirm)
    {
        assembly_->keys().onKeyDown(code);
        if (confirm)
            assembly_->keys().onKeyDown(code);
    }

    int someSong()
    {
        static const int numbers[] = {100000, 100005, 100013, 100500, 110000, 110007, 110013,
                                      120000, 120001, 120003, 120004};  // 12xxxx: the broken folder
        return numbers[pick(int(std::size(numbers)))];
    }

    // A request file, written only when the front end's previous one was taken.
    void request(const QString& file, const QByteArray& bytes, const char* kind)
    {
        const QString path = show_->state().onlineFolder + u'/' + file;
        if (QFileInfo::exists(path))
            return;
        QDir().mkpath(show_->state().onlineFolder);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        ++actions[QString::fromLatin1(kind)];
    }

    void act()
    {
        if (gomMain_.playState() == player::PlayState::Paused && pick(3) != 0) {
            key(keys::kF2, false);  // the operator resumes
            ++actions[QStringLiteral("F2 resume")];
            return;
        }
        switch (pick(26)) {
        case 0:
        case 1:
        case 2: {
            clearInput();
            type(QString::number(someSong()));
            assembly_->keys().onKeyDown(keys::kEnter);
            ++actions[QStringLiteral("typed valid")];
            break;
        }
        case 3: {
            clearInput();
            type(QString::number(std::uniform_int_distribution<int>(130000, 899999)(rng_)));
            assembly_->keys().onKeyDown(keys::kEnter);
            ++actions[QStringLiteral("typed unknown")];
            break;
        }
        case 4: {
            clearInput();
            static const char* ignored[] = {"950000", "099999", "12345", "12a", "999"};
            type(QString::fromLatin1(ignored[pick(int(std::size(ignored)))]));
            assembly_->keys().onKeyDown(keys::kEnter);
            clearInput();
            ++actions[QStringLiteral("typed ignored")];
            break;
        }
        case 5:
            type(QStringLiteral(" "));  // Space: a random song; the space itself does not stay
            ++actions[QStringLiteral("Space")];
            break;
        case 6:
            // The question is asked; a digit's echo replaces it (a second Esc then asks again),
            // and the operator types on: the show goes on.
            key(keys::kEscape, false);
            type(QStringLiteral("1"));
            if (coin()) {
                key(keys::kEscape, false);
                type(QStringLiteral("2"));
            }
            clearInput();
            ++actions[QStringLiteral("Esc unconfirmed")];
            break;
        case 7:
            key(keys::kF1, false);
            ++actions[QStringLiteral("F1")];
            break;
        case 8:
            key(keys::kF2, false);
            ++actions[QStringLiteral("F2")];
            break;
        case 9: {
            const bool confirm = coin();
            key(keys::kF4, confirm);
            ++actions[confirm ? QStringLiteral("F4 confirmed") : QStringLiteral("F4 unconfirmed")];
            break;
        }
        case 10: {
            const bool confirm = coin();
            key(keys::kF5, confirm);
            if (confirm)
                progress();  // the song starts again from its beginning
            ++actions[confirm ? QStringLiteral("F5 confirmed") : QStringLiteral("F5 unconfirmed")];
            break;
        }
        case 11:
        case 12: {
            for (int i = pick(3) + 1; i > 0; --i)
                key(coin() ? keys::kF12 : keys::kF11, false);
            ++actions[QStringLiteral("F11/F12")];
            const bool confirm = coin();
            key(coin() ? keys::kF9 : keys::kInsert, confirm);
            ++actions[confirm ? QStringLiteral("F9 confirmed") : QStringLiteral("F9 unconfirmed")];
            break;
        }
        case 13:
        case 14: {
            for (int i = pick(3) + 1; i > 0; --i)
                key(coin() ? keys::kF12 : keys::kF11, false);
            const bool confirm = coin();
            key(coin() ? keys::kF10 : keys::kDelete, confirm);
            ++actions[confirm ? QStringLiteral("F10 confirmed") : QStringLiteral("F10 unconfirmed")];
            break;
        }
        case 15: {
            static const int volume[] = {keys::kPageUp, keys::kUp, keys::kPageDown, keys::kDown};
            for (int i = pick(4) + 1; i > 0; --i)
                key(volume[pick(4)], false);
            ++actions[QStringLiteral("volume")];
            break;
        }
        case 16:
            key(keys::kScrollLock, false);
            ++actions[show_->state().jukeboxOn ? QStringLiteral("jukebox on") : QStringLiteral("jukebox off")];
            break;
        case 17:
            key(keys::kF6, false);
            key(keys::kBackspace, false);
            ++actions[QStringLiteral("keys without effect")];
            break;
        case 18:
        case 19:
        case 20: {
            static const char* names[] = {"Taro", "\"山田, 太郎\"", "Hanako\tTab", ""};
            const QString line = QString::number(someSong()) + u',' + QString::fromUtf8(names[pick(4)]) + "\r\n";
            request(kAddSongFile, platform::encodeText(line), "web add valid");
            break;
        }
        case 21: {
            static const char* lines[] = {"999999,Random", " 00100005 , padded", "1000,text again",
                                          "654321,unknown", "12345678901234567890,long number", "-1,x"};
            request(kAddSongFile, QByteArray(lines[pick(int(std::size(lines)))]) + "\r\n", "web add odd");
            break;
        }
        case 22: {
            static const char* bad[] = {"", "only one field", "\r\n", "\"unclosed,quote"};
            request(coin() ? kAddSongFile : kChangeSongFile, QByteArray(bad[pick(int(std::size(bad)))]),
                    "web malformed or empty");
            break;
        }
        case 23: {
            // Huge: a name of 60000 characters (taken), or a file over the request limit (set aside).
            const bool taken = coin();
            const QByteArray line = "100000," + QByteArray(taken ? 60000 : 70000, 'N') + "\r\n";
            request(kAddSongFile, line, taken ? "web huge name" : "web too large");
            break;
        }
        case 24:
        case 25: {
            static const char* lines[] = {"2,0", "1,1", "3,0", "2,1", "99,1", "0,0", "-3,1", "2,7", "x,1"};
            request(kChangeSongFile, QByteArray(lines[pick(int(std::size(lines)))]) + "\r\n", "web change");
            break;
        }
        }
    }

    std::mt19937 rng_;
    std::mt19937 drawRng_;
    QStringList settings_;
    std::map<QString, qint64> lengths_;
    qint64 lastProgress_ = 0;
    qint64 lastEmptyAt_ = 0;
    Fingerprint lastFingerprint_;
    show::test::FakeBarSurface surface_ = show::test::FakeBarSurface::screenSized();
    show::test::FakeList list_;
    std::unique_ptr<MarqueeBar> bar_;
};

unsigned seedFromEnvironment()
{
    bool ok = false;
    const unsigned seed = qEnvironmentVariable("VEMO_LONG_SHOW_SEED").toUInt(&ok);
    return ok ? seed : 20240501u;
}

}  // namespace

TEST(LongShow, TwelveHoursKeepTheQueueWholeAndMoving)
{
    const unsigned seed = seedFromEnvironment();
    SCOPED_TRACE(testing::Message() << "seed " << seed << " (VEMO_LONG_SHOW_SEED)");
    LongShow show(seed);
    show.open();
    show.run(kShowLength);
    ASSERT_TRUE(show.failures_.isEmpty()) << show.failures_.join(u'\n').toStdString();

    show.end();
    EXPECT_EQ(show.stage_.closed, 1);
    EXPECT_TRUE(show.show_->ended());
    EXPECT_FALSE(show.show_->playback().monitorRunning());
    EXPECT_FALSE(show.show_->webRequests().polling());

    // The twelve hours met everything they were meant to.
    for (const char* kind :
         {"typed valid", "typed unknown", "typed ignored", "Space", "Esc unconfirmed", "F1", "F2", "F2 resume",
          "F4 confirmed", "F4 unconfirmed", "F5 confirmed", "F5 unconfirmed", "F9 confirmed", "F9 unconfirmed",
          "F10 confirmed", "F10 unconfirmed", "F11/F12", "volume", "jukebox on", "jukebox off", "keys without effect",
          "web add valid", "web add odd", "web malformed or empty", "web huge name", "web too large", "web change"})
        EXPECT_GT(show.actions[QString::fromLatin1(kind)], 0) << kind;
    EXPECT_GT(show.songsStarted_, 100);
    EXPECT_GE(show.setlistStarted_, 4);
    EXPECT_GT(show.gomMain_.failedOpens, 0);
    EXPECT_GT(show.cancelled_, 0);
    EXPECT_FALSE(QDir(show.show_->state().onlineFolder).entryList({QStringLiteral("*.bad*")}, QDir::Files).isEmpty());
    EXPECT_GT(show.gaps, 50);
    std::printf("long show: %lld timer events, %d songs and %d setlist entries started, %d failed to open, "
                "%d accepted, %d cancelled, longest gap between songs %lld ms\n",
                static_cast<long long>(show.events_), show.songsStarted_, show.setlistStarted_,
                show.gomMain_.failedOpens, show.accepted_, show.cancelled_, static_cast<long long>(show.longestGap));
}
