// The whole road against the real show logic: a reservation made over HTTP becomes add_song.tmp,
// the show's poller reserves it, pr_list.db holds the name, and the queue page shows it; the
// operator's change requests move and cancel entries.
#include <gtest/gtest.h>

#include "WebRig.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "show/SetlistExecution.h"
#include "show/ShowFakes.h"

using namespace vemo::webpage;
using namespace vemo::webpage::test;
using namespace vemo::show;
using namespace vemo::show::test;

namespace {

struct Evening : ShowRig {
    explicit Evening(const char* showIni = nullptr)
    {
        if (showIni)
            home.write("system/show.ini", showIni);
        home.write("movies/Anime/[100005]Opening.mp4", "v");
        home.write("movies/Anime/[100006]Ending.mp4", "v");
        home.write("movies/Anime/[100007]Pokémon 〜 Theme.mp4", "v");
        home.write("system/setlist.txt", "");
        assemble(true);
        show->Process_Load();
        EXPECT_TRUE(waitUntilLoaded(*show));

        WebSettings settings;
        settings.pin = QStringLiteral("2468013579");
        desk = std::make_unique<WebDesk>(home.path(), show->state().onlineFolder, settings, [this] { return now; });
        EXPECT_TRUE(desk->start().ok());
        EXPECT_TRUE(desk->loadCatalogue(0, vemo::platform::StartMode::Scan).ok());
        server = std::make_unique<RunningServer>(*desk);
    }
    // One second of both sides: the page's hand-over steps, the show's tmr_online_checker.
    void second()
    {
        settle();  // the show's writer keeps up within the second
        for (int i = 0; i < 4; ++i) {
            now += 250;
            desk->tick();
        }
        show->webRequests().onOnlineCheckerTick();
        settle();
        now += 250;
        desk->tick();
    }
    QStringList snapshot() const
    {
        settle();
        auto lines = vemo::platform::readLines(home.path("web/vemo/pr_list.db"));
        return lines.ok() ? lines.value() : QStringList{};
    }

    qint64 now = 0;
    std::unique_ptr<WebDesk> desk;
    std::unique_ptr<RunningServer> server;
};

QString body(const httplib::Result& r) { return r ? QString::fromStdString(r->body) : QString(); }

}  // namespace

TEST(WebPageEndToEnd, AReservationReachesTheShowAndTheQueuePage)
{
    Evening e;
    ASSERT_TRUE(e.st().setlistLoaded);
    Phone phone(e.server->port());
    phone.get("/");
    const auto reserved = phone.post("/reserve", {{"n", "100007"}, {"name", "山田, 太郎〜"}});
    ASSERT_TRUE(reserved);
    ASSERT_EQ(reserved->status, 303);
    const std::string statusUrl = reserved->get_header_value("Location");

    // The page writes the request file; the show has not looked yet.
    e.now += 250;
    e.desk->tick();
    const QByteArray file = e.home.read("web/vemo/add_song.tmp");
    EXPECT_TRUE(file.startsWith("\xEF\xBB\xBF"));  // 〜 (U+301C) has no exact CP932 form
    EXPECT_EQ(vemo::platform::decodeText(file), QStringLiteral("100007,\"山田, 太郎〜\"\r\n"));
    EXPECT_TRUE(body(phone.get(statusUrl)).contains(QStringLiteral("まだ予約リストには入っていません")));

    e.second();
    EXPECT_FALSE(e.home.exists("web/vemo/add_song.tmp"));
    EXPECT_EQ(e.barText(), QStringLiteral("受付(01) ＞ 10-0007 Pokémon 〜 Theme (予約：山田, 太郎〜)"));
    EXPECT_EQ(e.snapshot().value(1), QStringLiteral("100007/Pokémon 〜 Theme///山田, 太郎〜"));
    EXPECT_TRUE(body(phone.get(statusUrl)).contains(QStringLiteral("予約されました。予約リストの次の曲です。")));
    const QString queue = body(phone.get("/queue"));
    EXPECT_TRUE(queue.contains(QStringLiteral("予約待ち 1曲")));
    EXPECT_TRUE(queue.contains(QStringLiteral("10-0007</span>Pokémon 〜 Theme <span class=\"s\">（山田, 太郎〜）")));
    EXPECT_TRUE(body(phone.get("/queue?part=1")).startsWith(QStringLiteral("<h3>再生中</h3>")));
    // The phone's own song is marked in the list (also in the part the script fetches); another
    // phone sees no mark.
    EXPECT_TRUE(queue.contains(QStringLiteral("<li class=\"mine\">")));
    EXPECT_TRUE(body(phone.get("/queue?part=1")).contains(QStringLiteral("あなたの予約")));
    Phone stranger(e.server->port());
    EXPECT_FALSE(body(stranger.get("/queue")).contains(QStringLiteral("あなたの予約")));
}

// The page tells the show which phone a reservation came from, in the note beside the request:
// under rotation two phones with the same name are two guests taking their own turns.
TEST(WebPageEndToEnd, TwoPhonesOfOneNameTakeTheirOwnTurns)
{
    Evening e("[show]\r\norder=rotation\r\n");
    Phone first(e.server->port());
    Phone second(e.server->port());
    first.get("/");
    second.get("/");
    const struct {
        Phone* phone;
        const char* number;
    } reservations[] = {{&first, "100005"}, {&first, "100006"}, {&second, "100007"}};
    for (const auto& r : reservations) {
        const auto reserved = r.phone->post("/reserve", {{"n", r.number}, {"name", "ゆき"}});
        ASSERT_TRUE(reserved);
        ASSERT_EQ(reserved->status, 303);
        e.now += 250;
        e.desk->tick();
        EXPECT_TRUE(vemo::platform::decodeText(e.home.read("web/vemo/add_song.tmp.vemo")).contains(QStringLiteral("\r\nguest=")));
        e.second();
        EXPECT_FALSE(e.home.exists("web/vemo/add_song.tmp.vemo"));  // taken with its request
    }
    const QStringList lines = e.snapshot();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines.at(1).startsWith("100005/"));
    EXPECT_TRUE(lines.at(2).startsWith("100007/"));  // the second phone's first song
    EXPECT_TRUE(lines.at(3).startsWith("100006/"));
    EXPECT_NE(e.st().queue.at(1).guest, e.st().queue.at(2).guest);
    EXPECT_EQ(e.st().queue.at(1).guest, e.st().queue.at(3).guest);
}

TEST(WebPageEndToEnd, TheShowRefusingARequestIsShown)
{
    Evening e;
    Phone phone(e.server->port());
    phone.get("/");
    const auto reserved = phone.post("/reserve", {{"n", "100005"}, {"name", "Hanako"}});
    ASSERT_EQ(reserved->status, 303);
    // The song went away from the show's catalogue after the page loaded its own.
    e.st().catalogue.store(100005, QString(), QString(), QString(), QString());
    e.second();
    EXPECT_EQ(e.barText(), QStringLiteral("エラー ＞ 番号が登録されていません"));
    for (int i = 0; i < 4; ++i)
        e.second();
    EXPECT_TRUE(body(phone.get(reserved->get_header_value("Location"))).contains(QStringLiteral("受け付けませんでした")));
}

TEST(WebPageEndToEnd, RequestsGoOneAtATimeAndTheOperatorMovesAndCancels)
{
    Evening e;
    Phone one(e.server->port()), operatorPhone(e.server->port());
    one.get("/");
    ASSERT_EQ(one.post("/reserve", {{"n", "100005"}, {"name", "A"}})->status, 303);
    ASSERT_EQ(one.post("/reserve", {{"n", "100006"}, {"name", "B"}})->status, 303);
    // Reservations from several phones in a row: one file at a time, in order.
    e.second();
    EXPECT_EQ(e.queueTitles(), QStringList{"Opening"});
    e.second();
    EXPECT_EQ(e.queueTitles(), (QStringList{"Opening", "Ending"}));
    // A third from the same phone waits until one of its songs has played; another phone's goes.
    EXPECT_EQ(one.post("/reserve", {{"n", "100007"}, {"name", "C"}})->status, 409);
    Phone two(e.server->port());
    two.get("/");
    ASSERT_EQ(two.post("/reserve", {{"n", "100007"}, {"name", "C"}})->status, 303);
    e.second();
    EXPECT_EQ(e.queueTitles(), (QStringList{"Opening", "Ending", QStringLiteral("Pokémon 〜 Theme")}));

    operatorPhone.get("/admin");
    ASSERT_EQ(operatorPhone.post("/admin/login", {{"pin", "2468013579"}})->status, 303);
    const QString page = body(operatorPhone.get("/admin"));
    EXPECT_TRUE(page.contains(QStringLiteral("10-0006</span>Ending <span class=\"s\">（B）")));
    ASSERT_EQ(operatorPhone.post("/admin/change", {{"n", "100007"}, {"name", "C"}, {"slot", "3"}, {"op", "0"}})->status, 303);
    EXPECT_TRUE(body(operatorPhone.get("/admin")).contains(QStringLiteral("<li>10-0007（C）を先頭へ</li>")));
    e.second();
    EXPECT_EQ(e.queueTitles(), (QStringList{QStringLiteral("Pokémon 〜 Theme"), "Opening", "Ending"}));
    // A cancel asks first, naming the entry; nothing is sent until it is confirmed.
    const auto asked = operatorPhone.post("/admin/change", {{"n", "100005"}, {"name", "A"}, {"slot", "2"}, {"op", "1"}});
    ASSERT_EQ(asked->status, 200);
    EXPECT_TRUE(body(asked).contains(QStringLiteral("この予約を取り消しますか")));
    EXPECT_TRUE(body(asked).contains(QStringLiteral("10-0005</span>Opening <span class=\"s\">（A）")));
    EXPECT_TRUE(e.desk->pendingRequests().empty());
    ASSERT_EQ(operatorPhone.post("/admin/change", {{"n", "100005"}, {"name", "A"}, {"slot", "2"}, {"op", "1"}, {"confirm", "1"}})->status,
              303);
    e.second();
    EXPECT_EQ(e.queueTitles(), (QStringList{QStringLiteral("Pokémon 〜 Theme"), "Ending"}));
    EXPECT_EQ(e.snapshot(), (QStringList{QStringLiteral("0////"), QStringLiteral("100007/Pokémon 〜 Theme///C"),
                                         QStringLiteral("100006/Ending///B")}));
    // Entries that are not waiting are not the operator's to send.
    const auto gone = operatorPhone.post("/admin/change", {{"n", "100005"}, {"name", "A"}, {"slot", "2"}, {"op", "0"}});
    // The refusal is said on the page that answers (a link carries no text of its own).
    ASSERT_EQ(gone->status, 409);
    EXPECT_TRUE(body(gone).contains(QStringLiteral("もう再生が始まったか、予約リストにありません")));
    EXPECT_EQ(operatorPhone.post("/admin/change", {{"n", "0"}, {"slot", "0"}, {"op", "1"}, {"confirm", "1"}})->status, 409);
    EXPECT_TRUE(e.desk->pendingRequests().empty());
}

TEST(WebPageEndToEnd, TheOperatorCancelsTheGuestListedEvenWhenTheQueueMovesOn)
{
    Evening e;
    e.home.write("movies/Anime/[100008]Fourth.mp4", "v");
    ASSERT_TRUE(e.desk->loadCatalogue(0, vemo::platform::StartMode::Scan).ok());
    e.show->Process_Load();
    EXPECT_TRUE(waitUntilLoaded(*e.show));
    Phone operatorPhone(e.server->port());
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(e.desk->reserve(100005 + i, QString::fromLatin1(names[i]), QStringLiteral("10.0.0.%1").arg(i)).ok());
        e.second();
    }
    ASSERT_EQ(e.queueTitles(), (QStringList{"Opening", "Ending", QStringLiteral("Pokémon 〜 Theme"), "Fourth"}));
    operatorPhone.get("/admin");
    ASSERT_EQ(operatorPhone.post("/admin/login", {{"pin", "2468013579"}})->status, 303);
    // The operator page lists C at slot 3 ...
    EXPECT_TRUE(body(operatorPhone.get("/admin")).contains(QStringLiteral("name=\"name\" value=\"C\"><input type=\"hidden\" name=\"slot\" value=\"3\"")));
    // ... the show starts the next song, and only then the cancel of C arrives.
    e.show->playback().onMarginTick();
    ASSERT_EQ(e.queueTitles(), (QStringList{"Ending", QStringLiteral("Pokémon 〜 Theme"), "Fourth"}));
    ASSERT_EQ(operatorPhone.post("/admin/change", {{"n", "100007"}, {"name", "C"}, {"slot", "3"}, {"op", "1"}, {"confirm", "1"}})->status,
              303);
    e.second();
    EXPECT_EQ(e.queueTitles(), (QStringList{"Ending", "Fourth"}));
    EXPECT_EQ(e.snapshot().value(2), QStringLiteral("100008/Fourth///D"));

    // B's move to the top is asked while B is waiting; B starts playing before it is handed over.
    ASSERT_EQ(operatorPhone.post("/admin/change", {{"n", "100006"}, {"name", "B"}, {"slot", "1"}, {"op", "0"}})->status, 303);
    e.show->playback().onMarginTick();
    e.second();
    EXPECT_EQ(e.queueTitles(), (QStringList{"Fourth"}));
    EXPECT_TRUE(body(operatorPhone.get("/admin")).contains(QStringLiteral("10-0006（B）を先頭へ<br><span class=\"s\">予約の位置が変わったため、行いませんでした")));
}

TEST(WebPageEndToEnd, ASongStartingBetweenTheWriteAndTheShowsReadLeavesTheQueueAlone)
{
    Evening e;
    e.home.write("movies/Anime/[100008]Fourth.mp4", "v");
    ASSERT_TRUE(e.desk->loadCatalogue(0, vemo::platform::StartMode::Scan).ok());
    e.show->Process_Load();
    EXPECT_TRUE(waitUntilLoaded(*e.show));
    const char* names[] = {"A", "B", "C", "D"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(e.desk->reserve(100005 + i, QString::fromLatin1(names[i]), QStringLiteral("10.0.0.%1").arg(i)).ok());
        e.second();
    }
    Phone operatorPhone(e.server->port());
    operatorPhone.get("/admin");
    ASSERT_EQ(operatorPhone.post("/admin/login", {{"pin", "2468013579"}})->status, 303);

    // The cancel of C (slot 3) is written ...
    const auto sent = operatorPhone.post("/admin/change", {{"n", "100007"}, {"name", "C"}, {"slot", "3"}, {"op", "1"}, {"confirm", "1"}});
    ASSERT_EQ(sent->status, 303);
    e.now += 250;
    e.desk->tick();
    ASSERT_EQ(e.home.read("web/vemo/change_song.tmp"), QByteArray("3,1\r\n"));
    // ... a song starts before the show reads it: slot 3 now holds D.
    e.show->playback().onMarginTick();
    ASSERT_EQ(e.queueTitles(), (QStringList{"Ending", QStringLiteral("Pokémon 〜 Theme"), "Fourth"}));
    e.second();
    EXPECT_FALSE(e.home.exists("web/vemo/change_song.tmp"));
    EXPECT_EQ(e.queueTitles(), (QStringList{"Ending", QStringLiteral("Pokémon 〜 Theme"), "Fourth"}));
    const QString result = body(operatorPhone.get(sent->get_header_value("Location")));
    EXPECT_TRUE(result.contains(QStringLiteral("10-0007（C）を取消：予約の位置が変わったため、行いませんでした"))) << result.toStdString();
    EXPECT_FALSE(result.contains(QStringLiteral("依頼を受け付けました")));

    // The same cancel sent again names C where it is now, and the show carries it out.
    const auto again = operatorPhone.post("/admin/change", {{"n", "100007"}, {"name", "C"}, {"slot", "2"}, {"op", "1"}, {"confirm", "1"}});
    ASSERT_EQ(again->status, 303);
    e.second();
    e.second();
    EXPECT_EQ(e.queueTitles(), (QStringList{"Ending", "Fourth"}));
    EXPECT_TRUE(body(operatorPhone.get(again->get_header_value("Location"))).contains(QStringLiteral("10-0007（C）を取消：取り消しました")));

    // A change_song.tmp of another front end (no note) goes by its slot, as it always did.
    e.home.write("web/vemo/change_song.tmp", "2,0\r\n");
    e.second();
    EXPECT_EQ(e.queueTitles(), (QStringList{"Fourth", "Ending"}));
}

TEST(WebPageEndToEnd, ARestartOfThePageGoesOnWhereItStopped)
{
    Evening e;
    ASSERT_TRUE(e.desk->reserve(100005, QStringLiteral("A"), QStringLiteral("10.0.0.1")).ok());
    ASSERT_TRUE(e.desk->reserve(100006, QStringLiteral("B"), QStringLiteral("10.0.0.2")).ok());
    e.now += 250;
    e.desk->tick();  // A is in add_song.tmp
    e.server.reset();
    e.desk = std::make_unique<WebDesk>(e.home.path(), e.show->state().onlineFolder, WebSettings{}, [&e] { return e.now; });
    ASSERT_TRUE(e.desk->start().ok());
    ASSERT_TRUE(e.desk->loadCatalogue(0, vemo::platform::StartMode::Scan).ok());
    for (int i = 0; i < 4; ++i)
        e.second();
    EXPECT_EQ(e.queueTitles(), (QStringList{"Opening", "Ending"}));
    EXPECT_TRUE(e.desk->pendingRequests().empty());
}
