// The recovery file: its format, the show writing it as it goes and removing it at a clean end,
// and a second show going on from it (queue, names, the playing song's place, the setlist's
// progress, web requests taken exactly once).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <chrono>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "ShowFakes.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "show/SetlistExecution.h"
#include "show/ShowRecovery.h"
#include "support/RecordingDialogs.h"

using namespace vemo;
using namespace vemo::show;
using namespace vemo::show::test;

namespace {

QueueEntry entry(int number, const QString& title, const QString& note = {})
{
    QueueEntry e;
    e.number = number;
    e.title = title;
    e.file = title + QStringLiteral(".mp4");
    e.note = note;
    return e;
}

// A show with the real setlist execution whose process can be "restarted": a new controller on
// the same application folder, with players that start afresh.
struct RecoveryShow : ShowRig {
    RecoveryShow()
    {
        home.write("movies/Anime/[100005]Opening.mp4", "v");
        home.write("movies/Anime/[100007]Ending.mp4", "v");
        home.write("system/default.mp4", "ad");
        assemble(true);
    }
    // The process ends without a word; a new one opens the show, restoring what the file holds
    // when `restore` is set.
    void restart(bool restore)
    {
        assembly.reset();
        player = FakePlayer{};
        gomStart = FakePlayer{};
        assemble(true);
        if (restore) {
            auto found = RecoveryStore().read();
            ASSERT_TRUE(found.ok()) << found.message().toStdString();
            ASSERT_TRUE(found.value().has_value());
            show->restoreOnLoad(*found.value());
        }
        start();
    }
    // The start tick: the advertisement, then the loading.
    void start()
    {
        show->onActiveTick();
        EXPECT_TRUE(waitUntilLoaded(*show));
        settle();
    }
    void setlist(const QString& text) { home.write("system/setlist.txt", platform::encodeText(text)); }
    void request(const char* file, const QString& line)
    {
        home.write(QStringLiteral("web/vemo/") + file, platform::encodeText(line + "\r\n"));
    }
    std::optional<RecoveryState> onDisk() const
    {
        settle();
        auto found = RecoveryStore().read();
        return found.ok() ? found.value() : std::nullopt;
    }
    std::vector<QueueEntry> slots() const
    {
        std::vector<QueueEntry> out;
        for (int s = 0; s <= show->state().queue.count(); ++s)
            out.push_back(show->state().queue.at(s));
        return out;
    }
    // The advertisement ends, the interval runs, the next entry starts.
    void nextEntry()
    {
        player.finish();
        show->playback().onCheckerTick();
        show->playback().onMarginTick();
    }
    QStringList snapshot() const
    {
        auto lines = platform::readLines(home.path("web/vemo/pr_list.db"));
        return lines.ok() ? lines.value() : QStringList{};
    }

};

bool sameSlots(const std::vector<QueueEntry>& a, const std::vector<QueueEntry>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const QueueEntry& x = a[i];
        const QueueEntry& y = b[i];
        if (x.number != y.number || x.title != y.title || x.tag != y.tag || x.detail != y.detail ||
            x.file != y.file || x.note != y.note)
            return false;
    }
    return true;
}

}  // namespace

TEST(RecoveryFormat, EveryFieldComesBackAsItWas)
{
    RecoveryState s;
    s.slots = {entry(100005, QStringLiteral("Tab\there \\ back\\slash")),
               entry(1000, QStringLiteral("SETLIST-PRINT")),
               entry(120001, QStringLiteral("夜に駆ける / 〜 Pokémon 🎤"), QStringLiteral(" (予約：山田, 太郎)"))};
    s.slots[1].tag = "5";
    s.slots[1].detail = "1";
    s.slots[1].file = QStringLiteral("ようこそ\\n[tj]\r\nline two");
    s.running = RecoveryState::Running::Song;
    s.positionMs = 83250;
    s.volume = 70;
    s.jukeboxOn = true;
    s.setlistSteps = 4;
    s.setlistLoaded = true;
    s.addRequest = {1234, 1700000000123456789, 14, "0123456789abcdef0123456789abcdef01234567"};
    // The files' paths by their bytes: a name that is no UTF-8 (CP932 from a Windows disk), and
    // one with a tab, a space, a percent sign and a byte-order mark's bytes at its start.
    s.slotPaths = {QByteArray("Anime/\x8B\xC8 50%.mp4"), QByteArray(),
                   QByteArray("\xEF\xBB\xBF") + QStringLiteral("アニメ/夜\tに 駆ける%41.mp4").toUtf8()};
    // The rotation's rounds and the reservers' phones.
    s.slots[2].guest = QStringLiteral("3f\tphone");
    s.slots[2].round = 3;
    s.turns = {{{QStringLiteral("山田, 太郎"), QStringLiteral("3f\tphone")}, 2}, {{QStringLiteral("B"), QString()}, 1}};
    s.lastRound = 2;
    const QByteArray bytes = encodeRecovery(s);
    auto back = decodeRecovery(bytes);
    ASSERT_TRUE(back.ok()) << back.message().toStdString();
    EXPECT_TRUE(back.value() == s);
    EXPECT_TRUE(sameSlots(back.value().slots, s.slots));
    // What a program that reads only the first version needs: that version on the first line, and
    // every slot line with its seven fields (the paths go on lines of their own key).
    const QStringList lines = platform::decodeText(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), QStringLiteral("vemo-recovery=1"));
    int slotLines = 0;
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("slot="))) {
            ++slotLines;
            EXPECT_EQ(line.count(u'\t'), 6) << line.toStdString();
        }
    }
    EXPECT_EQ(slotLines, 3);

    s.running = RecoveryState::Running::Setlist;
    s.positionMs = 0;
    s.setlistTag = -1;
    s.slots.front() = QueueEntry{};  // nothing started yet
    s.slotPaths.front().clear();
    back = decodeRecovery(encodeRecovery(s));
    ASSERT_TRUE(back.ok());
    EXPECT_TRUE(back.value() == s);
}

// The store encodes the queue's lines again only when the queue changed (the file is rewritten
// every few seconds for the song's position alone): whatever changed between two writes, the file
// holds exactly the state written last.
TEST(RecoveryFormat, EveryWriteHoldsTheStateAsItIsNow)
{
    MemoryRecoveryFiles files;
    RecoveryStore store{files};
    RecoveryState s;
    s.slots = {entry(100005, QStringLiteral("Opening")), entry(100007, QStringLiteral("Ending"), QStringLiteral(" (予約：Taro)"))};
    s.running = RecoveryState::Running::Song;
    s.volume = 50;
    const std::vector<QueueEntry> first = s.slots;
    const std::pair<const char*, std::function<void(RecoveryState&)>> steps[] = {
        {"the first state", [](RecoveryState&) {}},
        {"the position alone", [](RecoveryState& r) { r.positionMs += 1000; }},
        {"a name changed in its slot", [](RecoveryState& r) { r.slots[1].note = QStringLiteral(" (予約：Hanako)"); }},
        {"the same length of title, other text", [](RecoveryState& r) { r.slots[0].title[0] = u'X'; }},
        {"an entry reserved, the volume", [](RecoveryState& r) {
             r.slots.push_back(entry(120001, QStringLiteral("Tab\there"), QString(60000, u'N')));
             r.volume = 55;
         }},
        {"the entry started left the queue", [](RecoveryState& r) { r.slots.erase(r.slots.begin() + 1); }},
        {"back to the first queue", [&first](RecoveryState& r) { r.slots = first; }},
        {"an empty queue, nothing running", [](RecoveryState& r) {
             r.slots.clear();
             r.running = RecoveryState::Running::None;
             r.positionMs = 0;
         }},
    };
    for (const auto& [what, change] : steps) {
        SCOPED_TRACE(what);
        change(s);
        std::optional<QByteArray> bytes = store.bytesToWrite(s);
        ASSERT_TRUE(bytes.has_value());
        EXPECT_EQ(*bytes, encodeRecovery(s));
        ASSERT_TRUE(store.writeBytes(*bytes).ok());
        // The next tick, written by write() as a whole: the song has moved on, or the volume.
        if (s.running == RecoveryState::Running::Song)
            s.positionMs += 3000;
        else
            s.volume += 1;
        ASSERT_TRUE(store.write(s).ok());
        const auto back = decodeRecovery(files.files[RecoveryStore::path()]);
        ASSERT_TRUE(back.ok()) << back.message().toStdString();
        EXPECT_TRUE(back.value() == s);
        EXPECT_TRUE(sameSlots(back.value().slots, s.slots));
    }
}

TEST(RecoveryFormat, AFileThatIsNoneOrFromANewerVersionIsRefused)
{
    const struct {
        const char* bytes;
        const char* message;  // part of the error
    } cases[] = {
        {"", "先頭行"},
        {"vemo-recovery=x\r\n", "版"},
        {"volume=50\r\nvemo-recovery=1\r\n", "先頭行"},
        {"\xEF\xBB\xBFvemo-recovery=\xFF" "1\r\n", "先頭行"},
        // A later version with keys this one does not know: refused, not read as the first.
        {"vemo-recovery=7\r\nfuture=1\r\nslot=0\t100005\tA\t\t\t\t\r\n", "新しい版"},
        {"vemo-recovery=2\r\nslot=0\t0\t\t\t\t\t\r\n", "新しい版"},
    };
    for (const auto& c : cases) {
        const auto read = decodeRecovery(QByteArray(c.bytes));
        ASSERT_FALSE(read.ok()) << c.bytes;
        EXPECT_TRUE(read.message().contains(QString::fromUtf8(c.message))) << read.message().toStdString();
    }
    // Keys this version does not know are passed over.
    EXPECT_TRUE(decodeRecovery("vemo-recovery=1\r\nfuture=1\r\nslot=0\t0\t\t\t\t\t\r\n").ok());
}

// A damaged line costs only itself: the other slots come back in order, and the reader names
// the lines it left out.
TEST(RecoveryFormat, ADamagedSlotLineCostsThatSlotOnly)
{
    const QByteArray head = "\xEF\xBB\xBFvemo-recovery=1\r\nrunning=song,5000\r\n";
    const QByteArray on = "slot=0\t100005\tOn air\t\t\ton.mp4\t\r\n";
    const QByteArray a = "slot=1\t100006\tA\t\t\ta.mp4\t\r\n";
    const QByteArray c = "slot=3\t100008\tC\t\t\tc.mp4\t\r\n";
    const struct {
        QByteArray damagedLine;
        QStringList titles;  // slots 0.. as restored
        QString named;       // what the reader names
    } cases[] = {
        {"slot=2\t100007\tB\t\t\r\n", {"On air", "A", "C"}, QStringLiteral("予約 2 B")},          // a field missing
        {"slot=2\tx\tB\t\t\t\t\r\n", {"On air", "A", "C"}, QStringLiteral("予約 2 B")},          // no number
        {"slot=2\t0\t\t\t\t\t\r\n", {"On air", "A", "C"}, QStringLiteral("予約 2")},            // a free waiting slot
        {"slot=1\t100007\tB\t\t\t\t\r\n", {"On air", "A", "C"}, QStringLiteral("予約 1 B")},   // out of order
        {"slot=2\t100007\t\xE5\xA4\t\t\t\t\r\n", {"On air", "A", "C"}, QStringLiteral("5 行目")},  // no UTF-8
        {"slot=?\r\n", {"On air", "A", "C"}, QStringLiteral("5 行目")},
    };
    for (const auto& k : cases) {
        const auto read = decodeRecovery(head + on + a + k.damagedLine + c);
        ASSERT_TRUE(read.ok()) << k.damagedLine.constData() << read.message().toStdString();
        QStringList titles;
        for (const QueueEntry& e : read.value().slots)
            titles << e.title;
        EXPECT_EQ(titles, k.titles) << k.damagedLine.constData();
        EXPECT_EQ(read.value().damaged, QStringList{k.named}) << read.value().damaged.join(u'|').toStdString();
        EXPECT_EQ(read.value().running, RecoveryState::Running::Song);
    }
    // The song on air's line damaged: the waiting ones stay, and nothing is on air.
    const auto read = decodeRecovery(head + "slot=0\t100005\tOn air\r\n" + a + c);
    ASSERT_TRUE(read.ok());
    ASSERT_EQ(read.value().slots.size(), 3u);
    EXPECT_TRUE(read.value().slots[0].isEmpty());
    EXPECT_EQ(read.value().slots[2].title, QStringLiteral("C"));
    EXPECT_EQ(read.value().damaged, QStringList{QStringLiteral("予約 0 On air")});
    // A request mark that does not read is no mark, and is named.
    const auto mark = decodeRecovery(head + on + "request.add=1,2\r\n");
    ASSERT_TRUE(mark.ok());
    EXPECT_FALSE(mark.value().addRequest.isSet());
    EXPECT_EQ(mark.value().damaged, QStringList{QStringLiteral("request.add")});
}

TEST(Recovery, TheShowKeepsTheFileUpToDateAndRemovesItAtTheEnd)
{
    RecoveryShow s;
    s.setlist("");
    s.start();
    auto disk = s.onDisk();
    ASSERT_TRUE(disk);  // written as soon as the loading is done
    EXPECT_EQ(disk->reservationCount(), 0);

    s.enter("100005");
    s.request("add_song.tmp", QStringLiteral("100007,\"山田, 太郎\""));
    s.show->webRequests().onOnlineCheckerTick();
    disk = s.onDisk();
    ASSERT_TRUE(disk);
    EXPECT_TRUE(sameSlots(disk->slots, s.slots()));
    EXPECT_EQ(disk->slots.at(2).note, QStringLiteral(" (予約：山田, 太郎)"));
    EXPECT_TRUE(disk->addRequest.isSet());

    // A song plays: its position goes in at the next tick; volume and jukebox at once.
    s.nextEntry();
    s.player.pos = 42.5;
    s.show->recovery().onRecoveryTick();
    disk = s.onDisk();
    EXPECT_EQ(disk->running, RecoveryState::Running::Song);
    EXPECT_EQ(disk->positionMs, 42500);
    EXPECT_EQ(disk->slots.at(0).title, QStringLiteral("Opening"));
    s.keys->onKeyDown(keys::kScrollLock);
    s.keys->onKeyDown(keys::kPageDown);
    disk = s.onDisk();
    EXPECT_TRUE(disk->jukeboxOn);
    EXPECT_EQ(disk->volume, 90);

    // Esc, Esc: the show ended as the operator ends it.
    s.keys->onKeyDown(keys::kEscape);
    s.keys->onKeyDown(keys::kEscape);
    EXPECT_FALSE(s.home.exists("system/recovery.txt"));
}

namespace {

// The disk, with a gate that holds the recovery file's writes (on the show's writer thread) until
// the test opens it; bounded, so a fault cannot hang the test.
class GatedFiles : public RecoveryFiles {
public:
    bool exists(const QString& path) override { return diskRecoveryFiles().exists(path); }
    Result<QByteArray> read(const QString& path) override { return diskRecoveryFiles().read(path); }
    Status renameNoReplace(const QString& from, const QString& to) override
    {
        return diskRecoveryFiles().renameNoReplace(from, to);
    }
    bool remove(const QString& path) override { return diskRecoveryFiles().remove(path); }
    Status writeWhole(const QString& path, const QByteArray& bytes) override
    {
        {
            std::unique_lock lock(m_);
            cv_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
        }
        return diskRecoveryFiles().writeWhole(path, bytes);
    }
    void set(bool open)
    {
        std::lock_guard lock(m_);
        open_ = open;
        cv_.notify_all();
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = true;
};

struct GatedShow : RecoveryShow {
    GatedShow()
    {
        recovery = &store;
        assemble(true);
    }
    // The show goes before the files it writes through.
    ~GatedShow() { assembly.reset(); }
    // The recovery file as it lies on the disk now, without waiting for the writer.
    std::optional<RecoveryState> onDiskNow() const
    {
        auto bytes = platform::readBytes(home.path("system/recovery.txt"), 1 << 20);
        if (!bytes.ok())
            return std::nullopt;
        auto state = decodeRecovery(bytes.value());
        return state.ok() ? std::optional<RecoveryState>(state.value()) : std::nullopt;
    }
    GatedFiles files;
    RecoveryStore store{files};
};

}  // namespace

// The window's thread never waits for the recovery file, and the order that makes a web request
// count once holds all the same: the snapshot, then the recovery file with the request's mark,
// and only then the request file's deletion.
TEST(Recovery, ARequestFileGoesOnlyOnceTheRecoveryFileHoldsItAndTheShowNeverWaitsForTheDisk)
{
    GatedShow s;
    s.setlist("");
    s.start();
    s.files.set(false);

    s.request("add_song.tmp", QStringLiteral("100007,Taro"));
    s.show->webRequests().onOnlineCheckerTick();  // returns while the write waits at the gate
    s.enter("100005");                             // and the show goes on
    ASSERT_EQ(s.show->state().queue.count(), 2);
    EXPECT_EQ(s.barText(), QStringLiteral("受付(02) ＞ 10-0005 Opening"));
    // The snapshot went ahead of the recovery file; the request file waits behind it.
    EXPECT_TRUE(vemo::test::waitFor([&] { return s.home.read("web/vemo/pr_list.db").contains("100007/Ending///Taro"); }));
    EXPECT_TRUE(s.home.exists("web/vemo/add_song.tmp"));
    auto disk = s.onDiskNow();
    ASSERT_TRUE(disk);
    EXPECT_FALSE(disk->addRequest.isSet());
    EXPECT_EQ(disk->reservationCount(), 0);
    // The file is not taken again while its deletion waits.
    s.show->webRequests().onOnlineCheckerTick();
    EXPECT_EQ(s.show->state().queue.count(), 2);

    s.files.set(true);
    s.settle();
    EXPECT_FALSE(s.home.exists("web/vemo/add_song.tmp"));
    disk = s.onDiskNow();
    ASSERT_TRUE(disk);
    EXPECT_TRUE(disk->addRequest.isSet());
    EXPECT_TRUE(sameSlots(disk->slots, s.slots()));

    // A clean end waits for the writes still under way, then removes the file: a late write
    // never brings it back.
    s.files.set(false);
    s.enter("100005");
    std::thread opener([&s] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s.files.set(true);
    });
    s.keys->onKeyDown(keys::kEscape);
    s.keys->onKeyDown(keys::kEscape);
    opener.join();
    EXPECT_TRUE(s.show->ended());
    EXPECT_FALSE(s.home.exists("system/recovery.txt"));
    EXPECT_EQ(s.show->writeBacklog(), 0);
}

TEST(Recovery, TheProgramEndingWithTheShowRemovesItButNotDuringTheLoading)
{
    RecoveryShow s;
    s.start();
    ASSERT_TRUE(s.home.exists("system/recovery.txt"));
    s.show->endWithProgram();
    EXPECT_FALSE(s.home.exists("system/recovery.txt"));

    // A file left by a crash stays while a new show has not finished loading (a catalogue
    // failure ends the program there).
    RecoveryShow t;
    t.home.write("system/recovery.txt", "vemo-recovery=1\r\nslot=0\t0\t\t\t\t\t\r\n");
    t.show->endWithProgram();
    EXPECT_TRUE(t.home.exists("system/recovery.txt"));
}

TEST(Recovery, ARestoredShowGoesOnWhereTheCrashStoppedIt)
{
    RecoveryShow s;
    s.setlist(QStringLiteral("print(3,1,Hello)\r\nplay(100005,開幕)\r\nstart(23:59)\r\n"));
    s.start();
    s.request("add_song.tmp", QStringLiteral("100007,Hanako"));
    s.show->webRequests().onOnlineCheckerTick();
    s.nextEntry();  // the text entry
    s.execution->onSetlistTick();
    s.execution->onSetlistTick();
    s.execution->onSetlistTick();  // its end
    s.show->playback().onCheckerTick();
    s.show->playback().onMarginTick();        // 開幕 plays
    ASSERT_EQ(s.st().queue.at(0).title, QStringLiteral("開幕"));
    s.player.pos = 95.0;
    s.keys->onKeyDown(keys::kScrollLock);
    s.show->recovery().onRecoveryTick();
    const std::vector<QueueEntry> before = s.slots();
    ASSERT_EQ(before.size(), 3u);  // 開幕 playing; the start wait and Hanako's song waiting

    s.restart(true);
    const ShowState& st = s.st();
    EXPECT_TRUE(sameSlots(s.slots(), before));
    EXPECT_TRUE(st.jukeboxOn);
    EXPECT_TRUE(st.setlistLoaded);
    EXPECT_EQ(st.setlistSteps, 3);
    // The song goes on a few seconds before where it stood.
    EXPECT_EQ(s.player.media, s.home.path("movies/Anime/[100005]Opening.mp4"));
    EXPECT_TRUE(s.player.calls.contains(QStringLiteral("PlayFrom 92")));
    EXPECT_EQ(s.barText(), QStringLiteral("再生 ＞ 10-0005 開幕"));
    // The list window and the snapshot show the restored queue.
    EXPECT_EQ(s.snapshot(), (QStringList{QStringLiteral("100005/開幕///"), "1101/SETLIST-START/23/59/",
                                         "100007/Ending///Hanako"}));
    EXPECT_TRUE(s.list.left.contains(QStringLiteral("\r\n2/10-0007/Ending")));

    // Its end leads to the start wait, as before the crash; the text entry does not run again.
    s.nextEntry();
    EXPECT_EQ(st.queue.at(0).number, 1101);
    EXPECT_EQ(s.execution->setlistTag(), SetlistExecution::kStartWaitTag);
}

TEST(Recovery, ASetlistEntryOnScreenGoesOnWithTheTimeItHadLeft)
{
    RecoveryShow s;
    s.setlist(QStringLiteral("print(20,2,[tj])\r\nplay(100005)\r\n"));
    s.start();
    s.nextEntry();
    for (int i = 0; i < 5; ++i)
        s.execution->onSetlistTick();
    ASSERT_EQ(s.execution->setlistTag(), 14);
    s.show->recovery().onRecoveryTick();

    s.restart(true);
    EXPECT_TRUE(s.execution->entryRunning());
    EXPECT_EQ(s.execution->setlistTag(), 14);
    EXPECT_EQ(s.stage.setlistInfo, QStringLiteral("14秒"));
    EXPECT_EQ(s.st().queue.count(), 1);  // the song after it waits, once
    EXPECT_EQ(s.st().queue.at(1).number, 100005);
}

// A show built without the setlist execution (no window) cannot put a setlist entry back on
// screen: it keeps the entry in slot 0 and says how many reservations it restored.
TEST(Recovery, WithoutTheSetlistExecutionARestoredEntryOnScreenIsOnlyAnnounced)
{
    RecoveryShow s;
    s.assemble(false);
    RecoveryState state;
    QueueEntry print = entry(1000, QStringLiteral("SETLIST-PRINT"));
    print.tag = QStringLiteral("20");
    state.slots = {print, entry(100005, QStringLiteral("Opening"))};
    state.running = RecoveryState::Running::Setlist;
    state.setlistTag = 14;
    s.show->restoreOnLoad(state);
    s.start();

    EXPECT_EQ(s.barText(), QStringLiteral("復元 ＞ 予約1曲を戻しました"));
    EXPECT_EQ(s.st().queue.at(0).number, 1000);
    EXPECT_EQ(s.st().queue.at(1).number, 100005);
    EXPECT_TRUE(s.stage.setlistInfo.isEmpty());
}

TEST(Recovery, AKillDuringTheSetlistLoadingReservesOnlyTheRestOfIt)
{
    RecoveryShow s;
    s.setlist(QStringLiteral("play(100005)\r\nplay(100007)\r\nprint(3,1,Hi)\r\n"));
    // The file as it stood after the first two steps (the show was killed before the third).
    s.start();
    RecoveryState state = s.show->recovery().recoveryState();
    state.slots.resize(3);
    state.setlistSteps = 2;
    state.setlistLoaded = false;
    ASSERT_TRUE(RecoveryStore().write(state).ok());

    s.restart(true);
    QStringList numbers;
    for (int slot = 1; slot <= s.st().queue.count(); ++slot)
        numbers << QString::number(s.st().queue.at(slot).number);
    EXPECT_EQ(numbers, (QStringList{"100005", "100007", "1000"}));
    EXPECT_TRUE(s.st().setlistLoaded);
}

TEST(Recovery, AWebRequestTakenJustBeforeTheCrashIsReservedOnce)
{
    RecoveryShow s;
    s.setlist("");
    s.start();
    s.request("add_song.tmp", QStringLiteral("100007,Taro"));
    s.request("change_song.tmp", QStringLiteral("1,1"));
    s.enter("100005");
    s.enter("100005");
    // The show is killed after it wrote the queue and before it deleted the request files: a
    // link keeps each file (the same file, as a kill would have left it).
    const QByteArray add = QFile::encodeName(s.home.path("web/vemo/add_song.tmp"));
    const QByteArray change = QFile::encodeName(s.home.path("web/vemo/change_song.tmp"));
    ASSERT_EQ(::link(add.constData(), (add + ".kept").constData()), 0);
    ASSERT_EQ(::link(change.constData(), (change + ".kept").constData()), 0);
    s.show->webRequests().onOnlineCheckerTick();
    const std::vector<QueueEntry> taken = s.slots();
    ASSERT_EQ(taken.size(), 3u);  // one 100005 cancelled, Taro's song added
    ASSERT_EQ(::rename((add + ".kept").constData(), add.constData()), 0);
    ASSERT_EQ(::rename((change + ".kept").constData(), change.constData()), 0);

    s.restart(true);
    s.show->webRequests().onOnlineCheckerTick();
    s.settle();  // the request files are deleted by the show's writer
    EXPECT_TRUE(sameSlots(s.slots(), taken));
    EXPECT_FALSE(s.home.exists("web/vemo/add_song.tmp"));
    EXPECT_FALSE(s.home.exists("web/vemo/change_song.tmp"));

    // A new request with the same bytes is a new request.
    s.request("add_song.tmp", QStringLiteral("100007,Taro"));
    s.show->webRequests().onOnlineCheckerTick();
    EXPECT_EQ(s.st().queue.count(), 3);
    EXPECT_EQ(s.st().queue.at(3).note, QStringLiteral(" (予約：Taro)"));
}

TEST(Recovery, SettingAsideKeepsTheFileUnderANewName)
{
    RecoveryShow s;
    s.start();
    s.enter("100005");
    const QDateTime at(QDate(2026, 12, 16), QTime(21, 5, 9));
    for (const char* expected : {"system/recovery-20261216-210509.txt", "system/recovery-20261216-210509-2.txt"}) {
        s.home.write("system/recovery.txt", encodeRecovery(s.show->recovery().recoveryState()));
        auto aside = RecoveryStore().setAside(at);
        ASSERT_TRUE(aside.ok()) << aside.message().toStdString();
        EXPECT_EQ(aside.value(), s.home.path(QString::fromLatin1(expected)));
        EXPECT_TRUE(s.home.exists(QString::fromLatin1(expected)));
    }
    EXPECT_FALSE(s.home.exists("system/recovery.txt"));
}

TEST(Recovery, TheQuestionNamesTheSongsAndTheSongPlaying)
{
    RecoveryState s;
    s.slots = {entry(123456, QStringLiteral("夜に駆ける")), entry(100005, "A"), entry(100007, "B")};
    s.running = RecoveryState::Running::Song;
    s.positionMs = 83000;
    const QString text = recoveryQuestion(s);
    EXPECT_TRUE(text.contains(QStringLiteral("予約：2曲"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("再生中：12-3456 夜に駆ける（1:23）"))) << text.toStdString();
    s.running = RecoveryState::Running::None;
    EXPECT_TRUE(recoveryQuestion(s).contains(QStringLiteral("再生中の曲はありません")));
}

// Right after a restore the player reads 0, then a little less than where the song stood: the
// file keeps the restored position until the song has played past it, so a second crash goes
// back to the same place.
TEST(Recovery, TheRestoredPositionStaysInTheFileUntilTheSongHasPlayedPastIt)
{
    RecoveryShow s;
    s.setlist(QStringLiteral("play(100005)\r\nplay(100007)\r\n"));
    s.start();
    s.nextEntry();
    s.player.pos = 95.0;
    s.show->recovery().onRecoveryTick();
    ASSERT_EQ(s.onDisk()->positionMs, 95000);

    const struct {
        double playerAt;  // what the player reads at the tick
        qint64 inFile;
    } steps[] = {{0, 95000}, {92.0, 95000}, {94.9, 95000}, {95.4, 95400}, {96.0, 96000}};
    s.restart(true);
    s.player.pos = 0;  // before the seek
    s.show->recovery().onRecoveryTick();
    EXPECT_EQ(s.onDisk()->positionMs, 95000);
    // Killed again within the second: the same place again.
    s.restart(true);
    EXPECT_TRUE(s.player.calls.contains(QStringLiteral("PlayFrom 92"))) << s.player.calls.join(u'|').toStdString();
    for (const auto& step : steps) {
        s.player.pos = step.playerAt;
        s.show->recovery().onRecoveryTick();
        EXPECT_EQ(s.onDisk()->running, RecoveryState::Running::Song);
        EXPECT_EQ(s.onDisk()->positionMs, step.inFile) << step.playerAt;
    }
    // Once past it, a replay from the top is written as it is.
    s.player.pos = 0.5;
    s.show->recovery().onRecoveryTick();
    EXPECT_EQ(s.onDisk()->positionMs, 500);

    // A replay (F5) right after the restore is no restored position either.
    s.player.pos = 95.0;
    s.show->recovery().onRecoveryTick();
    s.restart(true);
    s.keys->onKeyDown(keys::kF5);
    s.keys->onKeyDown(keys::kF5);
    s.player.pos = 0.2;
    s.show->recovery().onRecoveryTick();
    EXPECT_EQ(s.onDisk()->positionMs, 200);
}

namespace {

// A file under movies/ by the bytes of its name, modified at `when`.
void writeRawFile(const vemo::test::TempHome& home, const QByteArray& relative, const QDateTime& when)
{
    const QByteArray path = QFile::encodeName(home.path(QStringLiteral("movies"))) + '/' + relative;
    QFile file;
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, "v", 1), 1);
    const struct timespec times[2] = {{when.toSecsSinceEpoch(), 0}, {when.toSecsSinceEpoch(), 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

}  // namespace

// The library changed between the crash and the restore: each song is found by its file. A file
// given a lower number by a new one (numbers follow the files' times) plays under its new number,
// although the new file's name shows alike (its bytes are CP932); a file gone is left out and
// named in red, and the file as it was is kept aside.
TEST(Recovery, ARestoreAfterTheLibraryChangedPlaysTheFilesThatWereRecorded)
{
    RecoveryShow s;
    const QDateTime base(QDate(2026, 1, 2), QTime(3, 4, 5));
    s.home.mkdir(QStringLiteral("movies/Pops"));
    writeRawFile(s.home, QStringLiteral("Pops/夜に駆ける.mp4").toUtf8(), base);
    writeRawFile(s.home, "Pops/Encore.mp4", base.addSecs(60));
    s.setlist("");
    s.start();
    ASSERT_EQ(s.st().catalogue.title(110000), QStringLiteral("夜に駆ける"));
    ASSERT_EQ(s.st().catalogue.title(110001), QStringLiteral("Encore"));
    s.enter("110000");
    s.enter("110001");
    s.enter("100007");
    s.nextEntry();
    ASSERT_EQ(s.st().queue.at(0).number, 110000);
    s.player.pos = 30.0;
    s.show->recovery().onRecoveryTick();

    // An older file whose name shows alike comes in; Encore goes.
    writeRawFile(s.home, platform::encodeText(QStringLiteral("Pops/夜に駆ける.mp4")), base.addSecs(-60));
    ASSERT_TRUE(QFile::remove(s.home.path(QStringLiteral("movies/Pops/Encore.mp4"))));
    s.restart(true);

    const ShowState& st = s.st();
    ASSERT_EQ(st.catalogue.title(110000), QStringLiteral("夜に駆ける"));
    ASSERT_EQ(st.catalogue.title(110001), QStringLiteral("夜に駆ける"));
    ASSERT_NE(st.catalogue.fileBytes(110000), st.catalogue.fileBytes(110001));
    EXPECT_EQ(st.queue.at(0).number, 110001);
    EXPECT_EQ(s.player.media, s.home.path(QStringLiteral("movies/Pops/夜に駆ける.mp4")));
    EXPECT_TRUE(s.player.calls.contains(QStringLiteral("PlayFrom 27")));
    ASSERT_EQ(st.queue.count(), 1);
    EXPECT_EQ(st.queue.at(1).number, 100007);
    EXPECT_TRUE(s.barText().startsWith(QStringLiteral("復元 ＞ 戻せなかった予約：11-0001 Encore（曲のファイルがありません：")))
        << s.barText().toStdString();
    EXPECT_EQ(s.bar->colour(), colours::kRed);
    const QStringList aside = QDir(s.home.path(QStringLiteral("system"))).entryList({QStringLiteral("recovery-*.txt")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(s.barText().contains(aside.first())) << s.barText().toStdString();
    EXPECT_TRUE(s.home.read(QStringLiteral("system/") + aside.first()).contains("Encore"));
    // The file now records the song under its new number and its own path.
    EXPECT_EQ(s.onDisk()->slots.at(0).number, 110001);
    EXPECT_EQ(s.onDisk()->slotPath(0), QStringLiteral("Pops/夜に駆ける.mp4").toUtf8());
}

// A file of the first version, which recorded no paths, restores by number as before; a slot line
// it had damaged is named on the bar, and the whole file kept.
TEST(Recovery, AFileWithoutPathsRestoresByNumberAndNamesItsDamagedLines)
{
    RecoveryShow s;
    s.setlist("");
    s.home.write("system/recovery.txt", "\xEF\xBB\xBFvemo-recovery=1\r\nrunning=none\r\n"
                                        "slot=0\t0\t\t\t\t\t\r\n"
                                        "slot=1\t100005\tOpening\t\t\t[100005]Opening.mp4\t\r\n"
                                        "slot=2\t100007\tEnding\t\t\r\n"
                                        "slot=3\t100007\tEnding\t\t\t[100007]Ending.mp4\t (予約：花子)\r\n");
    s.restart(true);
    QStringList numbers;
    for (int slot = 1; slot <= s.st().queue.count(); ++slot)
        numbers << QString::number(s.st().queue.at(slot).number) + s.st().queue.at(slot).note;
    EXPECT_EQ(numbers, (QStringList{"100005", QStringLiteral("100007 (予約：花子)")}));
    EXPECT_TRUE(s.barText().startsWith(QStringLiteral("復元 ＞ 戻せなかった予約：予約 2 Ending（読めない行）（前回の記録：")))
        << s.barText().toStdString();
    EXPECT_EQ(QDir(s.home.path(QStringLiteral("system"))).entryList({QStringLiteral("recovery-*.txt")}).size(), 1);
}

// The question before the show: only No sets the file aside; Esc (or the close button) starts
// the show empty and leaves the file for the next start; a file that does not read, or comes
// from a newer version, is set aside and the operator is told where.
TEST(Recovery, OnlyNoSetsTheFileAsideAndEscAsksAgainNextTime)
{
    RecoveryShow s;
    s.start();
    s.enter("100005");
    s.show->drainWrites();
    const QByteArray file = s.home.read(QStringLiteral("system/recovery.txt"));
    const QDateTime at(QDate(2026, 12, 16), QTime(21, 5, 9));
    const auto asked = [&](vemo::test::RecordingDialogs& dialogs) {
        RecoveryStore store;
        return askToRestore(store, dialogs, at);
    };

    vemo::test::RecordingDialogs esc;
    esc.dismissals = {true};
    const RestoreDecision escaped = asked(esc);
    EXPECT_FALSE(escaped.restore);
    EXPECT_TRUE(escaped.fileLeft);
    ASSERT_EQ(esc.questions().size(), 1);
    EXPECT_TRUE(esc.questions().first().contains(QStringLiteral("Esc・×：今回は空の予約リストで始めます。次に起動したときにもう一度たずねます")));
    EXPECT_EQ(s.home.read(QStringLiteral("system/recovery.txt")), file);
    // The show that opens then starts empty and leaves the file as it was, to its end.
    s.assembly.reset();
    s.player = FakePlayer{};
    s.assemble(true);
    s.show->recovery().leaveFoundFile();
    s.start();
    s.enter("100007");
    s.show->recovery().onRecoveryTick();
    EXPECT_EQ(s.st().queue.count(), 1);
    s.keys->onKeyDown(keys::kEscape);
    s.keys->onKeyDown(keys::kEscape);
    EXPECT_EQ(s.home.read(QStringLiteral("system/recovery.txt")), file);

    vemo::test::RecordingDialogs yes;
    yes.yesNoAnswers = {true};
    const auto restored = asked(yes).restore;
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->reservationCount(), 1);
    EXPECT_TRUE(s.home.exists(QStringLiteral("system/recovery.txt")));

    vemo::test::RecordingDialogs no;
    no.yesNoAnswers = {false};
    EXPECT_FALSE(asked(no).restore);
    EXPECT_FALSE(s.home.exists(QStringLiteral("system/recovery.txt")));
    EXPECT_EQ(s.home.read(QStringLiteral("system/recovery-20261216-210509.txt")), file);
    EXPECT_TRUE(no.messages().isEmpty());

    s.home.write("system/recovery.txt", "vemo-recovery=7\r\nfuture=1\r\n");
    vemo::test::RecordingDialogs newer;
    EXPECT_FALSE(asked(newer).restore);
    EXPECT_TRUE(newer.questions().isEmpty());
    ASSERT_EQ(newer.messages().size(), 1);
    EXPECT_TRUE(newer.messages().first().contains(QStringLiteral("新しい版"))) << newer.messages().first().toStdString();
    EXPECT_TRUE(newer.messages().first().contains(QStringLiteral("recovery-20261216-210509-2.txt")));
    EXPECT_EQ(s.home.read(QStringLiteral("system/recovery-20261216-210509-2.txt")), "vemo-recovery=7\r\nfuture=1\r\n");
    EXPECT_FALSE(s.home.exists(QStringLiteral("system/recovery.txt")));
}
