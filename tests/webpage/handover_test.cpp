// The hand-over of web requests to the show: the journal and the state machine on a virtual clock
// and an in-memory file system that can kill the program at any of its steps.
#include <gtest/gtest.h>

#include <map>

#include "platform/RequestNote.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "show/WebRequest.h"
#include "webpage/HandOver.h"
#include "webpage/Pages.h"
#include "webpage/WebDesk.h"
#include "support/TestSupport.h"
#include <QFile>

using namespace vemo::webpage;
using vemo::Error;
using vemo::Result;
using vemo::Status;

namespace {

struct Killed {};

// Files in memory. Every change counts as one step; the step numbered killAt does not happen
// (a plain write leaves half its bytes behind) and the program dies there.
class MemoryFiles : public HandOverFiles {
public:
    bool exists(const QString& path) override { return files.count(path) > 0; }
    Result<QByteArray> read(const QString& path) override
    {
        auto it = files.find(path);
        if (it == files.end())
            return Error{QStringLiteral("missing")};
        return it->second;
    }
    Status writeWhole(const QString& path, const QByteArray& bytes) override
    {
        step();
        files[path] = bytes;
        return {};
    }
    Status writePlain(const QString& path, const QByteArray& bytes) override
    {
        if (!failWrites.isEmpty())
            return Error{failWrites};
        if (++steps == killAt) {
            files[path] = bytes.left(bytes.size() / 2);
            throw Killed{};
        }
        files[path] = bytes;
        return {};
    }
    Rename renameNoReplace(const QString& from, const QString& to) override
    {
        step();
        if (!files.count(from))
            return Rename::Failed;
        if (files.count(to))
            return Rename::TargetExists;
        files[to] = files[from];
        files.erase(from);
        return Rename::Ok;
    }
    bool remove(const QString& path) override
    {
        step();
        return files.erase(path) > 0;
    }
    void step()
    {
        if (++steps == killAt)
            throw Killed{};
    }

    std::map<QString, QByteArray> files;
    int steps = 0;
    int killAt = -1;
    QString failWrites;  // the reason every plain write fails with, when set
};

const QString kFolder = QStringLiteral("/home/web/vemo");
const QString kJournal = QStringLiteral("/home/system/web_journal.txt");

// The show's side of the folder, once a second: it reads a request file with the show's own field
// reader, deletes it, and for a reservation it accepts rewrites pr_list.db. Numbers below 200000
// are not in its catalogue.
struct FakeShow {
    explicit FakeShow(MemoryFiles& f) : files(f) {}

    QStringList take(const QString& name)
    {
        auto it = files.files.find(kFolder + u'/' + name);
        if (it == files.files.end())
            return {};
        const QByteArray bytes = it->second;
        // Never half a request: the file stands whole under its name or not at all.
        EXPECT_TRUE(bytes.endsWith("\r\n")) << bytes.toStdString();
        files.files.erase(it);
        return vemo::show::readRequestFields(vemo::platform::splitLines(vemo::platform::decodeText(bytes)).value(0));
    }
    void tick()
    {
        const QStringList add = take(QStringLiteral("add_song.tmp"));
        if (add.size() == 2) {
            received << add.at(0) + u' ' + add.at(1);
            if (add.at(0).toInt() >= 200000) {
                snapshot << add.at(0) + QStringLiteral("/title/tag/detail/") + add.at(1);
                files.files[kFolder + QStringLiteral("/pr_list.db")] =
                    vemo::platform::encodeText(vemo::platform::joinLinesCrLf(snapshot));
            }
        }
        const QStringList change = take(QStringLiteral("change_song.tmp"));
        if (change.size() == 2)
            received << QStringLiteral("change ") + change.join(u',');
    }

    MemoryFiles& files;
    QStringList received;
    QStringList snapshot{QStringLiteral("0////")};
};

WebRequest add(int number, const QString& name)
{
    WebRequest r;
    r.kind = RequestKind::Add;
    r.number = number;
    r.name = name;
    r.client = QStringLiteral("192.0.2.7");
    return r;
}

WebRequest change(int slot, int operation)
{
    WebRequest r;
    r.kind = RequestKind::Change;
    r.slot = slot;  // no entry named: the slot as given
    r.operation = operation;
    return r;
}

struct Outcome {
    QStringList received;         // what the show read, in order
    QStringList expected;         // what it should have read
    QStringList finalStates;      // per request still in the journal: "text state"
    bool tempFilesLeft = false;
    int steps = 0;
};

QString describe(const WebRequest& r)
{
    return r.kind == RequestKind::Add ? QString::number(r.number) + u' ' + r.name
                                      : QStringLiteral("change %1,%2").arg(r.slot).arg(r.operation);
}

// Runs the same evening: three reservations, then one more of the first and a change while the
// first are being handed over; a kill at step killAt, then a restart that reads the journal.
Outcome runEvening(int killAt)
{
    MemoryFiles files;
    files.killAt = killAt;
    FakeShow show(files);
    qint64 now = 0;
    auto handOver = std::make_unique<HandOver>(files, [&now] { return now; }, kFolder, kJournal);
    auto restart = [&] {
        handOver = std::make_unique<HandOver>(files, [&now] { return now; }, kFolder, kJournal);
        const Status loaded = handOver->load();
        EXPECT_TRUE(loaded.ok()) << loaded.message().toStdString();
    };

    const std::vector<std::pair<int, WebRequest>> submissions = {
        {0, add(234567, QStringLiteral("太郎"))},
        {0, add(345678, QStringLiteral("Pokémon, \u301Cwave"))},  // UTF-8 with BOM, a comma
        {0, add(123456, QStringLiteral("refused"))},
        {3, add(234567, QStringLiteral("太郎"))},
        {5, change(2, 0)},
    };
    Outcome out;
    for (int tick = 0; tick < 120; ++tick) {
        now = tick * 250;
        for (const auto& [at, request] : submissions) {
            if (at != tick)
                continue;
            try {
                if (handOver->submit(request).ok())
                    out.expected << describe(request);
            } catch (const Killed&) {
                restart();
            }
        }
        try {
            handOver->tick();
        } catch (const Killed&) {
            restart();
        }
        if (tick % 4 == 3)
            show.tick();
    }
    out.received = show.received;
    for (const WebRequest& r : handOver->requests())
        out.finalStates << describe(r) + u' ' + QString::number(int(r.state));
    for (const auto& [path, bytes] : files.files)
        out.tempFilesLeft |= path.endsWith(QStringLiteral(".part"));
    out.steps = files.steps;
    return out;
}

}  // namespace

TEST(HandOver, AQuietEveningHandsEveryRequestOverOnceInOrder)
{
    const Outcome out = runEvening(-1);
    const QStringList all = {QStringLiteral("234567 太郎"), QStringLiteral("345678 Pokémon, \u301Cwave"),
                             QStringLiteral("123456 refused"), QStringLiteral("234567 太郎"),
                             QStringLiteral("change 2,0")};
    EXPECT_EQ(out.expected, all);
    // The change lane does not wait for the reservations.
    EXPECT_EQ(out.received.size(), 5);
    QStringList adds = out.received;
    adds.removeAll(QStringLiteral("change 2,0"));
    EXPECT_EQ(adds, all.mid(0, 4));
    const auto state = [](RequestState s) { return QString::number(int(s)); };
    EXPECT_EQ(out.finalStates,
              (QStringList{QStringLiteral("234567 太郎 ") + state(RequestState::Taken),
                           QStringLiteral("345678 Pokémon, \u301Cwave ") + state(RequestState::Taken),
                           QStringLiteral("123456 refused ") + state(RequestState::Refused),
                           QStringLiteral("234567 太郎 ") + state(RequestState::Taken),
                           QStringLiteral("change 2,0 ") + state(RequestState::Done)}));
    EXPECT_FALSE(out.tempFilesLeft);
    EXPECT_GT(out.steps, 10);
}

TEST(HandOver, AKillAtEveryStepLosesAndRepeatsNothing)
{
    const int steps = runEvening(-1).steps;
    RecordProperty("killPoints", steps);
    for (int k = 1; k <= steps; ++k) {
        SCOPED_TRACE(k);
        const Outcome out = runEvening(k);
        // A request whose journal write died was never accepted; every accepted one reaches the
        // show exactly once, in the order it came.
        QStringList adds = out.received, expectedAdds = out.expected;
        adds.removeIf([](const QString& s) { return s.startsWith(QStringLiteral("change")); });
        expectedAdds.removeIf([](const QString& s) { return s.startsWith(QStringLiteral("change")); });
        EXPECT_EQ(adds, expectedAdds);
        EXPECT_EQ(out.received.count(QStringLiteral("change 2,0")), out.expected.count(QStringLiteral("change 2,0")));
        EXPECT_GE(out.expected.size(), 4);
        for (const QString& s : out.finalStates)
            EXPECT_FALSE(s.endsWith(u' ' + QString::number(int(RequestState::Waiting))) ||
                         s.endsWith(u' ' + QString::number(int(RequestState::Written))))
                << s.toStdString();
        EXPECT_FALSE(out.tempFilesLeft);
    }
}

TEST(HandOver, ARequestTheShowHasNotReadIsNeverReplaced)
{
    MemoryFiles files;
    qint64 now = 0;
    HandOver handOver(files, [&now] { return now; }, kFolder, kJournal);
    files.files[kFolder + QStringLiteral("/add_song.tmp")] = "111111,\"someone else\"\r\n";
    const auto first = handOver.submit(add(234567, QStringLiteral("A")));
    const auto second = handOver.submit(add(345678, QStringLiteral("B")));
    ASSERT_TRUE(first.ok() && second.ok());
    for (int i = 0; i < 5; ++i)
        handOver.tick();
    EXPECT_EQ(files.files[kFolder + QStringLiteral("/add_song.tmp")], "111111,\"someone else\"\r\n");
    EXPECT_EQ(handOver.position(first.value()), 1);
    EXPECT_EQ(handOver.position(second.value()), 2);
    EXPECT_EQ(handOver.pendingFrom(QStringLiteral("192.0.2.7")), 2);

    files.files.erase(kFolder + QStringLiteral("/add_song.tmp"));  // the show read it
    handOver.tick();
    EXPECT_EQ(files.files[kFolder + QStringLiteral("/add_song.tmp")], "234567,\"A\"\r\n");
    EXPECT_EQ(handOver.find(first.value())->state, RequestState::Written);
    EXPECT_EQ(handOver.position(second.value()), 2);
}

TEST(HandOver, ADamagedJournalIsAnErrorNotAnEmptyQueue)
{
    MemoryFiles files;
    HandOver handOver(files, [] { return 0; }, kFolder, kJournal);
    EXPECT_TRUE(handOver.load().ok());  // none yet
    files.files[kJournal] = "vemo-web-journal 1\nnext\t3\n1\ta\tw\t123456\n";
    EXPECT_FALSE(handOver.load().ok());
    files.files[kJournal] = "something else\n";
    EXPECT_FALSE(handOver.load().ok());
}

TEST(HandOver, RequestLinesAreWhatTheShowReads)
{
    // CP932 when exact, UTF-8 with a byte-order mark otherwise; the show's reader gets the same
    // fields back either way.
    const struct {
        QString name;
        bool bom;
    } cases[] = {{QStringLiteral("山田, 太郎"), false}, {QStringLiteral("Pokémon"), true}, {QStringLiteral("〜"), true}};
    for (const auto& c : cases) {
        const QByteArray bytes = requestFileBytes(add(123456, c.name));
        EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), c.bom) << c.name.toStdString();
        const QStringList fields = vemo::show::readRequestFields(
            vemo::platform::splitLines(vemo::platform::decodeText(bytes)).value(0));
        EXPECT_EQ(fields, (QStringList{QStringLiteral("123456"), c.name}));
    }
    EXPECT_EQ(requestFileBytes(change(3, 1)), "3,1\r\n");
}

TEST(HandOver, AChangeFindsItsEntryInTheSnapshotJustBeforeItIsWritten)
{
    // The operator saw the queue `shown` and asked for the entry at shownSlot; by the time the
    // file is written the show has moved on to `now`.
    const QStringList shown = {"0////", "111/a///A", "222/b///B", "333/c///C", "444/d///D", "333/c///C"};
    const struct {
        const char* what;
        QStringList now;
        int shownSlot;
        QByteArray written;  // empty: nothing written, the request refused
    } cases[] = {
        {"unchanged", shown, 3, "3,1\r\n"},
        {"the next song started", {"111/a///A", "222/b///B", "333/c///C", "444/d///D", "333/c///C"}, 3, "2,1\r\n"},
        {"the same song and name twice: the nearest", {"111/a///A", "222/b///B", "333/c///C", "444/d///D", "333/c///C"}, 5,
         "4,1\r\n"},
        {"it is playing now", {"333/c///C", "444/d///D"}, 3, {}},
        {"another guest's song is at its slot", {"0////", "111/a///A", "222/b///B", "444/d///D"}, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryFiles files;
        HandOver handOver(files, [] { return qint64(0); }, kFolder, kJournal);
        files.files[kFolder + QStringLiteral("/pr_list.db")] = vemo::platform::encodeText(vemo::platform::joinLinesCrLf(shown));
        WebRequest r = change(c.shownSlot, 1);
        r.number = 333;
        r.name = QStringLiteral("C");
        const auto id = handOver.submit(r);
        ASSERT_TRUE(id.ok());
        files.files[kFolder + QStringLiteral("/pr_list.db")] = vemo::platform::encodeText(vemo::platform::joinLinesCrLf(c.now));
        handOver.tick();
        const QString file = kFolder + QStringLiteral("/change_song.tmp");
        EXPECT_EQ(files.files.count(file) ? files.files[file] : QByteArray(), c.written);
        EXPECT_EQ(handOver.find(id.value())->state, c.written.isEmpty() ? RequestState::Refused : RequestState::Written);
        // The journal keeps the slot written, and reads back the same.
        HandOver again(files, [] { return qint64(0); }, kFolder, kJournal);
        ASSERT_TRUE(again.load().ok());
        EXPECT_EQ(again.find(id.value())->slot, handOver.find(id.value())->slot);
    }
    // A journal of the previous version kept the slot in the number column.
    MemoryFiles files;
    files.files[kJournal] = "vemo-web-journal 1\nnext\t3\n2\tc\tw\t4\t1\t0\t0\t0\toperator\t\n";
    HandOver old(files, [] { return qint64(0); }, kFolder, kJournal);
    ASSERT_TRUE(old.load().ok());
    old.tick();
    EXPECT_EQ(files.files[kFolder + QStringLiteral("/change_song.tmp")], "4,1\r\n");
}

TEST(HandOver, AJournalFromBeforeARebootNeverBlocksTheLane)
{
    // Written before a reboot with a clock that started again from zero after it: the first
    // request was read by the show at "9 000 000", the clock now says 1 000.
    MemoryFiles files;
    files.files[kJournal] = "vemo-web-journal 2\nnext\t3\n"
                            "1\ta\th\t234567\t0\t8990000\t9000000\t0\t192.0.2.7\tA\t0\t\t\n"
                            "2\ta\tw\t345678\t0\t8995000\t0\t0\t192.0.2.8\tB\t0\t\t\n";
    qint64 now = 1000;
    HandOver handOver(files, [&now] { return now; }, kFolder, kJournal);
    ASSERT_TRUE(handOver.load().ok());
    for (int i = 0; i < 20; ++i) {
        now += 250;
        handOver.tick();
    }
    // A is not in the snapshot: refused after the usual grace, and B goes on.
    EXPECT_EQ(handOver.find(1)->state, RequestState::Refused);
    EXPECT_EQ(files.files[kFolder + QStringLiteral("/add_song.tmp")], "345678,\"B\"\r\n");
}

TEST(HandOver, ARequestThatCannotBeWrittenSaysWhy)
{
    MemoryFiles files;
    HandOver handOver(files, [] { return qint64(0); }, kFolder, kJournal);
    ASSERT_TRUE(handOver.submit(add(234567, QStringLiteral("A"))).ok());
    files.failWrites = QStringLiteral("No space left on device");
    handOver.tick();
    EXPECT_TRUE(handOver.problem().contains(QStringLiteral("No space left on device")));
    EXPECT_TRUE(handOver.problem().contains(kFolder));
    EXPECT_EQ(handOver.pendingCount(RequestKind::Add), 1);
    files.failWrites.clear();
    handOver.tick();
    EXPECT_TRUE(handOver.problem().isEmpty());
    EXPECT_EQ(files.files[kFolder + QStringLiteral("/add_song.tmp")], "234567,\"A\"\r\n");
}
namespace {

// The show's estimates (next_up.tsv) on the snapshot's waiting entries: matched by slot and
// number, read against the wall clock.
TEST(HandOver, ANamedChangeTellsTheShowItsEntryAndFollowsTheAnswer)
{
    using vemo::platform::readRequestNote;
    using vemo::platform::requestNoteBytes;
    const QString file = kFolder + QStringLiteral("/change_song.tmp");
    const QString answer = file + QStringLiteral(".answer.vemo");
    struct Case {
        const char* answer;  // what the show answers: "done", "moved", "" (nothing), "other" (an old answer)
        RequestState at;     // right after the show read it
        RequestState later;  // after kRefusalGraceMs
    } cases[] = {
        {"done", RequestState::Done, RequestState::Done},
        {"moved", RequestState::Refused, RequestState::Refused},
        {"", RequestState::Handed, RequestState::Done},       // a show that does not answer
        {"other", RequestState::Handed, RequestState::Done},  // another request's answer
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        qint64 now = 0;
        HandOver h(files, [&now] { return now; }, kFolder, kJournal);
        ASSERT_TRUE(h.load().ok());
        files.files[kFolder + QStringLiteral("/pr_list.db")] = "0////\r\n111/a///A\r\n333/c///C\r\n";
        WebRequest r = change(2, 1);
        r.number = 333;
        r.name = QStringLiteral("C");
        const qint64 id = h.submit(r).value();
        h.tick();
        ASSERT_EQ(files.files[file], "2,1\r\n");
        const auto note = readRequestNote(files.files[file + QStringLiteral(".vemo")], files.files[file]);
        ASSERT_TRUE(note.has_value());
        EXPECT_EQ(note->value("entry_number"), "333");
        EXPECT_EQ(note->value("entry_name"), "C");
        EXPECT_EQ(note->value("id"), QString::number(id));

        // The show reads it and answers.
        const QString result = QString::fromLatin1(c.answer);
        if (result == "other")
            files.files[answer] = requestNoteBytes(files.files[file], {{"id", QString::number(id + 100)}, {"result", "moved"}});
        else if (!result.isEmpty())
            files.files[answer] = requestNoteBytes(files.files[file], {{"id", QString::number(id)}, {"result", result}});
        files.files.erase(file);
        files.files.erase(file + QStringLiteral(".vemo"));
        now += 250;
        h.tick();
        EXPECT_EQ(h.find(id)->state, c.at) << c.answer;
        now += HandOver::kRefusalGraceMs;
        h.tick();
        EXPECT_EQ(h.find(id)->state, c.later) << c.answer;
    }
}

TEST(HandOver, AMissingOnlineFolderAndARequestLeftUnreadAreReported)
{
    MemoryFiles files;
    qint64 now = 0;
    HandOver h(files, [&now] { return now; }, kFolder, kJournal);
    h.setFolderMayBeMade(false);
    ASSERT_TRUE(h.load().ok());
    ASSERT_TRUE(h.submit(add(200001, QStringLiteral("A"))).ok());
    // The configured folder is missing: said, and nothing is written where the show cannot look.
    h.tick();
    EXPECT_TRUE(h.folderMissing());
    EXPECT_TRUE(h.problem().contains(QStringLiteral("オンラインフォルダー /home/web/vemo がありません"))) << h.problem().toStdString();
    EXPECT_FALSE(files.exists(kFolder + QStringLiteral("/add_song.tmp")));

    // The share comes back: the request goes, and the problem is gone.
    files.files[kFolder] = {};
    h.tick();
    EXPECT_TRUE(h.problem().isEmpty());
    EXPECT_TRUE(files.exists(kFolder + QStringLiteral("/add_song.tmp")));

    // The show does not read it: reported after kUnreadReportMs, not before.
    now += HandOver::kUnreadReportMs - 250;
    h.tick();
    EXPECT_TRUE(h.unreadRequest().isEmpty());
    now += 250;
    h.tick();
    EXPECT_EQ(h.unreadRequest(), kFolder + QStringLiteral("/add_song.tmp"));
    FakeShow show(files);
    show.tick();
    h.tick();
    EXPECT_TRUE(h.unreadRequest().isEmpty());

    // A steady flow of requests the show reads in time never adds up to a report.
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(h.submit(add(200002 + i, QStringLiteral("B"))).ok());
        for (int k = 0; k < 4; ++k) {
            now += 250;
            h.tick();
        }
        EXPECT_TRUE(h.unreadRequest().isEmpty()) << i;
        show.tick();
    }
}

TEST(WebDeskReports, AConfiguredFolderIsNeverMadeAndAnUnreadRequestSaysWhyItMayBe)
{
    struct Case {
        const char* folder;
        bool setlist;
        bool made;        // the folder exists after a request was handed over
        const char* says;  // in the report after kUnreadReportMs
    } cases[] = {
        {"web/vemo", true, true, "考えられる理由：ショーが開かれていない"},
        {"web/vemo", false, true, "system/setlist.txt がないため"},
        {"share/vemo", true, false, "オンラインフォルダー"},
    };
    for (const Case& c : cases) {
        vemo::test::TempHome home;
        home.write("system/setlist.txt", "");
        home.write("movies/Anime/[100005]Opening.mp4", "v");
        qint64 now = 1000;
        WebDesk desk(home.path(), home.path(QString::fromLatin1(c.folder)), WebSettings{}, [&now] { return now; });
        ASSERT_TRUE(desk.start().ok());
        ASSERT_TRUE(desk.loadCatalogue(0, vemo::platform::StartMode::Scan).ok());
        ASSERT_TRUE(desk.reserve(100005, QStringLiteral("A"), QStringLiteral("10.0.0.1")).ok()) << c.folder;
        // The setlist went away after the page took the reservation (or the show's machine has none).
        if (!c.setlist)
            QFile::remove(home.path("system/setlist.txt"));
        desk.tick();
        EXPECT_EQ(home.exists(QString::fromLatin1(c.folder)), c.made) << c.folder;
        now += HandOver::kUnreadReportMs;
        desk.tick();
        EXPECT_TRUE(desk.handOverProblem().contains(QString::fromUtf8(c.says))) << desk.handOverProblem().toStdString();
    }
}

TEST(NextUpOnTheQueue, EachWaitingEntryGetsItsEstimateWhereSlotAndNumberMatch)
{
    using vemo::webpage::applyNextUp;
    using vemo::webpage::parseSnapshot;
    std::vector<vemo::webpage::SnapshotEntry> queue = parseSnapshot(QStringLiteral(
        "100001/playing///\r\n100002/a///たろう\r\n100003/b///\r\n100004/c///\r\n100005/d///\r\n"));
    const qint64 now = 1800000000;
    const QByteArray file = "0\t100001\t1800000100\n"        // the playing entry: none
                            "1\t100002\t1800000720\n"        // twelve minutes
                            "2\t100003\t1800000030\n"        // under a minute
                            "3\t100009\t1800000900\n"        // another song stands there now
                            "4\t100005\t-\n"                 // unknown
                            "9\t100001\t1800000100\n"        // past the end of the queue
                            "garbage\n";
    applyNextUp(queue, file, now);
    EXPECT_EQ(queue[0].wait, QString());
    EXPECT_EQ(queue[1].wait, QStringLiteral("あと約12分"));
    EXPECT_EQ(queue[2].wait, QStringLiteral("まもなく"));
    EXPECT_EQ(queue[3].wait, QString());
    EXPECT_EQ(queue[4].wait, QString());
    // A start already past (the show runs late): soon.
    applyNextUp(queue, "1\t100002\t1799999000\n", now);
    EXPECT_EQ(queue[1].wait, QStringLiteral("まもなく"));
    // The queue page shows it beside the name.
    queue[1].wait = QStringLiteral("あと約12分");
    const QString page = QString::fromUtf8(vemo::webpage::queuePage(queue, true));
    EXPECT_TRUE(page.contains(QStringLiteral("（たろう）</span> <span class=\"w\">あと約12分</span>"))) << page.toStdString();
}

}  // namespace
