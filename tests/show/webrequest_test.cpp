/*
 * Checks how web requests are taken in, first the splitting of a request line into fields and the
 * cleaning of number and name, then the poller that turns files in a folder into calls. The poller
 * tests each build a PollerRig, write request files into its temporary home and call the tick by
 * hand. They then compare the recorded hook calls and the files left behind. Some files also carry
 * a note, which travels with the call and, for a change, leads to an answer file. The last test
 * puts a write queue between the poller and its deletions.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include <QFile>

#include "platform/TextCodec.h"
#include "platform/WriteQueue.h"
#include "show/WebRequest.h"
#include "support/TestSupport.h"
#include "support/Printing.h"

using namespace vemo::show;

TEST(WebRequestFields, CommaSeparatedSequentialInput)
{
    // Unquoted fields are trimmed, while quotes keep commas and spaces inside them. Text between a
    // closing quote and the next comma is dropped, and an unclosed quote runs to the end of the
    // line. A trailing comma gives an empty last field, and an empty line gives one empty field,
    // not an empty list.
    const struct {
        const char* line;
        QStringList fields;
    } cases[] = {
        {"123456,Taro", {"123456", "Taro"}},
        {"  123456 ,  Taro Yamada  ", {"123456", "Taro Yamada"}},
        {"123456,\"Yamada, Taro\"", {"123456", "Yamada, Taro"}},
        {"123456,Yamada, Taro", {"123456", "Yamada", "Taro"}},
        {"\"123456\" ,\" spaced \"", {"123456", " spaced "}},
        {"\"a\"junk,b", {"a", "b"}},
        {"123456,\"open", {"123456", "open"}},
        {"123456,", {"123456", ""}},
        {",", {"", ""}},
        {"123456", {"123456"}},
        {"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readRequestFields(QString::fromUtf8(c.line)), c.fields) << c.line;
}

TEST(WebRequestFields, NumberAndName)
{
    // Only the leading whole number counts, so "12.9" gives "12", "1e3" gives "1" and "007" loses
    // its zeros. A field with no number gives an empty text, not "0".
    const struct {
        const char* field;
        const char* text;
    } numbers[] = {{"123456", "123456"}, {"007", "7"},   {" 999999 ", "999999"}, {"12.9", "12"},
                   {"-5", "-5"},         {"abc", ""},    {"", ""},               {"1e3", "1"}};
    for (const auto& c : numbers)
        EXPECT_EQ(requestNumberText(QString::fromUtf8(c.field)), QString::fromUtf8(c.text)) << c.field;
    // The tab, line end and control character are removed outright, with no space put in their
    // place.
    EXPECT_EQ(cleanReserverName(QStringLiteral("山田\t太郎\r\n\x01")), QStringLiteral("山田太郎"));
}

namespace {

// Records each hook call as one line of text, so a test compares a whole tick with a list of
// strings. The hooks hold a pointer to the rig, so it must stay where it was built.
struct PollerRig {
    PollerRig()
    {
        home.mkdir("web/vemo");
        WebRequestPoller::Hooks hooks;
        // Read through the rig at each call, so a test can change `loaded` after the poller is
        // built.
        hooks.setlistLoaded = [this] { return loaded; };
        hooks.reserve = [this](const QString& n, const QString& name, const vemo::platform::RequestNoteFields& note) {
            calls << "reserve " + n + " " + name + noted(note);
        };
        hooks.top = [this](int s, const vemo::platform::RequestNoteFields& note) {
            calls << QStringLiteral("top %1").arg(s) + noted(note);
            return entryThere;
        };
        hooks.del = [this](int s, const vemo::platform::RequestNoteFields& note) {
            calls << QStringLiteral("del %1").arg(s) + noted(note);
            return entryThere;
        };
        poller = std::make_unique<WebRequestPoller>(hooks);
        poller->setOnlineFolder(home.path("web/vemo"));
    }
    // Adds the fields in the container's own order, not the order a test wrote them: entry_name
    // comes before entry_number. An empty note adds nothing.
    static QString noted(const vemo::platform::RequestNoteFields& note)
    {
        QString text;
        for (auto it = note.cbegin(); it != note.cend(); ++it)
            text += QStringLiteral(" [%1=%2]").arg(it.key(), it.value());
        return text;
    }
    void add(const QByteArray& bytes) { home.write("web/vemo/add_song.tmp", bytes); }
    void change(const QByteArray& bytes) { home.write("web/vemo/change_song.tmp", bytes); }
    bool exists(const char* name) const { return home.exists(QStringLiteral("web/vemo/") + name); }

    vemo::test::TempHome home;
    bool loaded = true;
    bool entryThere = true;  // what the change hooks answer: the named entry was in the slot
    QStringList calls;
    // Declared last, so it is destroyed first, while the members its hooks refer to still exist.
    std::unique_ptr<WebRequestPoller> poller;
};

}  // namespace

TEST(WebRequestPoller, NothingIsTouchedWithoutASetlist)
{
    PollerRig r;
    r.loaded = false;
    r.add("123456,Taro\r\n");
    r.change("1,1\r\n");
    r.poller->onOnlineCheckerTick();
    EXPECT_TRUE(r.calls.isEmpty());
    EXPECT_TRUE(r.exists("add_song.tmp"));
    EXPECT_TRUE(r.exists("change_song.tmp"));
}

TEST(WebRequestPoller, ReservationsAndChangesAreTakenInAndDeleted)
{
    // A null add or change means that no file is written. The second field of a change picks the
    // call: "2,0" gives top 2 and "2,1" gives del 2. Lines with two fields but an unusable number
    // or code make no call, yet their files are still deleted, not retried.
    const struct {
        QByteArray add, change;
        QStringList calls;
    } cases[] = {
        {"0123456 , Taro\r\n", {}, {"reserve 123456 Taro"}},
        {vemo::platform::encodeText(QStringLiteral("123456,\"山田, 太郎\"\r\n")), {}, {QStringLiteral("reserve 123456 山田, 太郎")}},
        {"999999,\r\n", {}, {"reserve 999999 "}},
        {"123456,Ta\tro", {}, {"reserve 123456 Taro"}},
        {"hello,Taro\r\n", {}, {}},
        {{}, "2,0\r\n", {"top 2"}},
        {{}, "2,1\r\n", {"del 2"}},
        {{}, "2,7\r\n", {}},
        {{}, "x,1\r\n", {}},
        // Both in one tick, the reservation first.
        {"111111,A\r\n", "1,0\r\n", {"reserve 111111 A", "top 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.add.toStdString() + " / " + c.change.toStdString());
        PollerRig r;
        if (!c.add.isNull())
            r.add(c.add);
        if (!c.change.isNull())
            r.change(c.change);
        r.poller->onOnlineCheckerTick();
        EXPECT_EQ(r.calls, c.calls);
        EXPECT_FALSE(r.exists("add_song.tmp"));
        EXPECT_FALSE(r.exists("change_song.tmp"));
    }
}

TEST(WebRequestPoller, ANoteGoesWithTheRequestItWasWrittenForOnly)
{
    using vemo::platform::requestNoteBytes;
    PollerRig r;
    const QByteArray add = "123456,\"Taro\"\r\n", change = "2,1\r\n";
    r.add(add);
    // The note is built from the bytes of its request, which is how the poller can tell whether
    // the two belong together.
    r.home.write("web/vemo/add_song.tmp.vemo", requestNoteBytes(add, {{"guest", "g1"}, {"key", "+2"}}));
    r.change(change);
    r.home.write("web/vemo/change_song.tmp.vemo", requestNoteBytes(change, {{"number", "111111"}}));
    r.poller->onOnlineCheckerTick();
    EXPECT_EQ(r.calls, (QStringList{"reserve 123456 Taro [guest=g1] [key=+2]", "del 2 [number=111111]"}));
    EXPECT_FALSE(r.exists("add_song.tmp.vemo"));
    EXPECT_FALSE(r.exists("change_song.tmp.vemo"));

    // A note left beside another front end's request (or an earlier request) is not read as its note.
    r.calls.clear();
    r.add("222222,Hanako\r\n");
    // This note is made from the earlier Taro request, so it does not match Hanako's. The
    // reservation goes through without the key, and the stale note is deleted all the same.
    r.home.write("web/vemo/add_song.tmp.vemo", requestNoteBytes(add, {{"key", "-3"}}));
    r.poller->onOnlineCheckerTick();
    EXPECT_EQ(r.calls, (QStringList{"reserve 222222 Hanako"}));
    EXPECT_FALSE(r.exists("add_song.tmp.vemo"));
}

TEST(WebRequestPoller, UnreadableFilesAreRetriedThenSetAsideWithoutOverwriting)
{
    PollerRig r;
    // Occupies the first set-aside name, so the later failure has to move on to ".bad.2".
    r.home.write("web/vemo/add_song.tmp.bad", "older");
    r.add("");  // empty, perhaps still being written
    // Stops one failure short of the limit, so the file must still be in place after each tick.
    for (int tick = 1; tick < kWebRequestMaxFailures; ++tick) {
        r.poller->onOnlineCheckerTick();
        ASSERT_TRUE(r.exists("add_song.tmp")) << tick;
        EXPECT_EQ(r.poller->addFailures(), tick);
    }
    // Written in the meantime: taken in at the next tick.
    r.add("123456,Late\r\n");
    r.poller->onOnlineCheckerTick();
    EXPECT_EQ(r.calls, QStringList{"reserve 123456 Late"});
    // A success resets the count, so the next bad file gets its full number of tries.
    EXPECT_EQ(r.poller->addFailures(), 0);

    // A file that never becomes a request is set aside after ten failed ticks.
    r.add("123456");  // only one field
    for (int tick = 1; tick <= kWebRequestMaxFailures; ++tick)
        r.poller->onOnlineCheckerTick();
    EXPECT_FALSE(r.exists("add_song.tmp"));
    EXPECT_EQ(r.home.read("web/vemo/add_song.tmp.bad"), QByteArray("older"));
    EXPECT_EQ(r.home.read("web/vemo/add_song.tmp.bad.2"), QByteArray("123456"));
    EXPECT_EQ(r.calls.size(), 1);

    // A failed reservation file ends the tick; the change waits for the next one.
    r.add("");
    r.change("3,1\r\n");
    r.poller->onOnlineCheckerTick();
    EXPECT_EQ(r.calls.size(), 1);
    EXPECT_TRUE(r.exists("change_song.tmp"));
    // With no reservation file at all, the tick goes straight on to the waiting change.
    QFile::remove(r.home.path("web/vemo/add_song.tmp"));
    r.poller->onOnlineCheckerTick();
    EXPECT_EQ(r.calls.last(), "del 3");
}

TEST(WebRequestPoller, ANotedChangeIsAnsweredBeforeItsFileGoesAndOthersAreNot)
{
    using vemo::platform::readRequestNote;
    using vemo::platform::requestNoteBytes;
    const QString answer = QStringLiteral("web/vemo/change_song.tmp.answer.vemo");
    // The hook's return value decides the answer: true is reported as "done", false as "moved". In
    // both cases the change file is deleted.
    const struct {
        bool entryThere;
        const char* result;
    } cases[] = {{true, "done"}, {false, "moved"}};
    for (const auto& c : cases) {
        PollerRig r;
        r.entryThere = c.entryThere;
        const QByteArray change = "3,1\r\n";
        r.change(change);
        r.home.write("web/vemo/change_song.tmp.vemo",
                     requestNoteBytes(change, {{"entry_number", "100007"}, {"entry_name", "C"}, {"id", "7"}}));
        r.poller->onOnlineCheckerTick();
        EXPECT_EQ(r.calls, (QStringList{"del 3 [entry_name=C] [entry_number=100007] [id=7]"}));
        EXPECT_FALSE(r.exists("change_song.tmp"));
        // The answer is read against the bytes of the change, as a note is, and hands back the
        // note's id so that the asker can match it.
        const auto read = readRequestNote(r.home.read(answer), change);
        ASSERT_TRUE(read.has_value()) << c.result;
        EXPECT_EQ(read->value("id"), "7");
        EXPECT_EQ(read->value("result"), QString::fromLatin1(c.result));
    }

    // Another front end's change (no note) is carried out and not answered.
    PollerRig other;
    other.change("2,0\r\n");
    other.poller->onOnlineCheckerTick();
    EXPECT_EQ(other.calls, (QStringList{"top 2"}));
    EXPECT_FALSE(other.home.exists(answer));
}

// Through the show's writer the deletion of a taken file waits behind the writes before it: the
// file is not taken again meanwhile, and a file a front end puts in its place before the
// deletion came (without waiting for it) is the next request, not deleted unread.
TEST(WebRequestPoller, ADeletionOnTheWriterTakesOnlyTheFileThatWasTaken)
{
    PollerRig r;
    vemo::platform::WriteQueue writes;
    r.poller->writeThrough(&writes);
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    // This first job holds the writer until `open` is set, so the deletion queued behind it cannot
    // run yet. The wait gives up after ten seconds.
    writes.post([&] {
        std::unique_lock lock(m);
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return open; });
        return vemo::Status{};
    });

    r.add("100005,A\r\n");
    r.poller->onOnlineCheckerTick();
    EXPECT_EQ(r.calls, QStringList{"reserve 100005 A"});
    EXPECT_TRUE(r.exists("add_song.tmp"));
    r.poller->onOnlineCheckerTick();  // its deletion still waits: not taken again
    EXPECT_EQ(r.calls, QStringList{"reserve 100005 A"});

    r.home.write("web/vemo/next.part", "100006,B\r\n");
    // The plain rename replaces the existing file in one step, where QFile::rename would refuse.
    // The name now belongs to a different file from the one already taken.
    ASSERT_EQ(::rename(QFile::encodeName(r.home.path("web/vemo/next.part")).constData(),
                       QFile::encodeName(r.home.path("web/vemo/add_song.tmp")).constData()),
              0);
    {
        std::lock_guard lock(m);
        open = true;
        cv.notify_all();
    }
    // Lets the waiting deletion of A run to its end; B, under the same name, must survive it.
    writes.drain();
    ASSERT_TRUE(r.exists("add_song.tmp"));
    r.poller->onOnlineCheckerTick();
    // B's deletion goes through the queue too, so it has to finish before the file is looked for.
    writes.drain();
    EXPECT_EQ(r.calls, (QStringList{"reserve 100005 A", "reserve 100006 B"}));
    EXPECT_FALSE(r.exists("add_song.tmp"));
}
