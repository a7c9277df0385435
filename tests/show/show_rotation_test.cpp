// The order of the queue on a running show: by arrival unless system/show.ini says rotation, with
// reservations from phones (their request notes), another front end's names and typed numbers,
// the bar, the snapshot, and a restart from the recovery file.
#include <gtest/gtest.h>

#include "ShowFakes.h"
#include "platform/RequestNote.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "show/ShowRecovery.h"

using namespace vemo::show;
using namespace vemo::show::test;

namespace {

struct OrderShow : ShowRig {
    explicit OrderShow(const char* showIni)
    {
        if (showIni)
            home.write("system/show.ini", showIni);
        for (int n = 100001; n <= 100006; ++n)
            home.write(QStringLiteral("movies/Anime/[%1]s%1.mp4").arg(n), "v");
        home.write("system/setlist.txt", "");  // the show takes web requests
        home.write("system/default.mp4", "ad");
        start();
    }
    void start()
    {
        assemble(true);
        show->onActiveTick();
        EXPECT_TRUE(waitUntilLoaded(*show));
    }
    // A reservation handed over as vemo's page does it (phone: the note beside the request), or
    // as another front end does (no phone: no note).
    void web(int number, const QString& name, const QString& phone = {})
    {
        const QByteArray bytes = vemo::platform::encodeText(QStringLiteral("%1,\"%2\"\r\n").arg(number).arg(name));
        if (!phone.isEmpty())
            home.write("web/vemo/add_song.tmp.vemo",
                       vemo::platform::requestNoteBytes(
                           bytes, {{QString::fromLatin1(vemo::platform::kRequestNoteGuest), phone}}));
        home.write("web/vemo/add_song.tmp", bytes);
        show->webRequests().onOnlineCheckerTick();
        show->drainWrites();
        EXPECT_FALSE(home.exists("web/vemo/add_song.tmp"));
    }
    // "number:name" per waiting slot, as the snapshot lists them.
    QStringList snapshot() const
    {
        QStringList out;
        auto lines = vemo::platform::readLines(home.path("web/vemo/pr_list.db"));
        if (!lines.ok())
            return out;
        for (qsizetype i = 1; i < lines.value().size(); ++i) {
            const QStringList f = lines.value().at(i).split(u'/');
            out << f.value(0) + u':' + f.value(4);
        }
        return out;
    }
    // The evening: a typed song, then three songs of 花子's phone, 太郎's phone, a name from another
    // front end, and a second phone with the name 花子.
    void evening()
    {
        enter("100006");
        web(100001, QStringLiteral("花子"), QStringLiteral("phone-1"));
        web(100002, QStringLiteral("花子"), QStringLiteral("phone-1"));
        web(100003, QStringLiteral("花子"), QStringLiteral("phone-1"));
        web(100004, QStringLiteral("太郎"), QStringLiteral("phone-2"));
        web(100005, QStringLiteral("次郎"));
        web(100002, QStringLiteral("花子"), QStringLiteral("phone-3"));
    }
};

}  // namespace

TEST(QueueOrder, ArrivalByDefaultRotationWhenTheShowIniSaysSo)
{
    struct Case {
        const char* what;
        const char* showIni;
        QStringList order;  // the snapshot's waiting lines
        QString lastBar;
        const char* slot3;  // the list window's line of slot 3
    };
    const Case cases[] = {
        {"no show.ini: arrival",
         nullptr,
         {"100006:", "100001:花子", "100002:花子", "100003:花子", "100004:太郎", "100005:次郎", "100002:花子"},
         QStringLiteral("受付(07) ＞ 10-0002 s100002 (予約：花子)"), "3/10-0002/s100002"},
        {"order=arrival",
         "[show]\r\norder=arrival\r\n",
         {"100006:", "100001:花子", "100002:花子", "100003:花子", "100004:太郎", "100005:次郎", "100002:花子"},
         QStringLiteral("受付(07) ＞ 10-0002 s100002 (予約：花子)"), "3/10-0002/s100002"},
        // The typed song stays first; each reserver's first song in round one, 花子's others after.
        {"order=rotation",
         "[show]\r\nnext_up=1\r\norder=rotation\r\n",
         {"100006:", "100001:花子", "100004:太郎", "100005:次郎", "100002:花子", "100002:花子", "100003:花子"},
         QStringLiteral("受付(05) ＞ 10-0002 s100002 (予約：花子)"), "3/10-0004/s100004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrderShow s(c.showIni);
        s.evening();
        EXPECT_EQ(s.snapshot(), c.order);
        EXPECT_EQ(s.barText(), c.lastBar);
        // The list window's column lists the same order.
        EXPECT_TRUE(s.show->listColumn(0).contains(QStringLiteral("\r\n") + QString::fromUtf8(c.slot3) + QStringLiteral("\r\n")))
            << s.show->listColumn(0).left(200).toStdString();
    }
}

// Under rotation a show rebuilt from the recovery file goes on with the same rounds: 太郎 sang
// the first round's song before the crash, so his next one goes behind the others' round-two songs.
TEST(QueueOrder, ARestartFromTheRecoveryFileKeepsTheRounds)
{
    OrderShow s("[show]\r\norder=rotation\r\n");
    s.web(100004, QStringLiteral("太郎"), QStringLiteral("phone-2"));
    s.web(100001, QStringLiteral("花子"), QStringLiteral("phone-1"));
    s.web(100002, QStringLiteral("花子"), QStringLiteral("phone-1"));
    // The advertisement ends, the interval runs, 太郎's song starts.
    s.player.finish();
    s.show->playback().onCheckerTick();
    s.show->playback().onMarginTick();
    ASSERT_EQ(s.show->state().queue.at(0).number, 100004);
    s.show->saveRecovery();
    s.show->drainWrites();

    auto found = RecoveryStore().read();
    ASSERT_TRUE(found.ok() && found.value().has_value());
    s.assembly.reset();
    s.player = FakePlayer{};
    s.gomStart = FakePlayer{};
    s.assemble(true);
    s.show->restoreOnLoad(*found.value());
    s.show->onActiveTick();
    ASSERT_TRUE(waitUntilLoaded(*s.show));
    EXPECT_EQ(s.snapshot(), (QStringList{"100001:花子", "100002:花子"}));

    s.web(100005, QStringLiteral("太郎"), QStringLiteral("phone-2"));
    s.web(100003, QStringLiteral("次郎"));
    EXPECT_EQ(s.snapshot(), (QStringList{"100001:花子", "100003:次郎", "100002:花子", "100005:太郎"}));
}
