// The reservation page over real HTTP on 127.0.0.1: search, reservation, the status of a request,
// and the safety rules against hostile input.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <atomic>
#include <optional>
#include <thread>

#include "WebRig.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "platform/AppFolder.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"
#include "webpage/Pages.h"

using namespace vemo::webpage;
using namespace vemo::webpage::test;

namespace {

// The title becomes part of a file name in PageRig, so it has markup, an ampersand and quotes but
// no slash, which would split the path. HostileTextsComeBackEscaped spells out its escaped form by
// hand, so a change here must be repeated there.
const char kHostileTitle[] = "<img src=x onerror=alert(1)> & \"Q\"";

// Builds a song folder, a desk and a running server for one test. The members depend on each other
// in the order they are declared: the desk's clock reads `now` and the server refers to the desk.
// Destruction runs backwards, so the server goes first and nothing is used after it is gone.
struct PageRig {
    // The checks in here are EXPECT and not ASSERT, because a fatal assertion returns from its
    // function and GoogleTest does not allow that in a constructor. A test goes on after a failed
    // start and fails again later.
    explicit PageRig(bool withSetlist = true)
    {
        vemo::platform::setAppFolder(home.path());
        // The number in brackets is the song's number, so tests can name 100005 to 100007
        // directly. Files without brackets get theirs from the scan, beginning at 110000 in the
        // browsing test below.
        home.write("movies/Anime/[100005]Opening.mp4", "v");
        home.write(QStringLiteral("movies/Anime/[100006]") + QString::fromUtf8(kHostileTitle) + QStringLiteral(".mp4"), "v");
        // Full-width letters in the title, half-width katakana in the tag and full-width braces
        // round the detail give the search test one song for each kind of width folding.
        home.write(QStringLiteral("movies/Anime/[100007]ＡＢＣ Song【ﾀｸﾞ】｛ライブ｝.mp4"), "v");
        if (withSetlist)
            home.write("system/setlist.txt", "");
        // The PIN is handed over in memory and not through system/web.ini. The operator test
        // relies on this: when it later finds the PIN in the file, the desk must have written it
        // there.
        WebSettings settings;
        settings.pin = QStringLiteral("2468013579");
        desk = std::make_unique<WebDesk>(home.path(), home.path(QStringLiteral("web/vemo")), settings,
                                         [this] { return now.load(); });
        EXPECT_TRUE(desk->start().ok());
        EXPECT_TRUE(desk->loadCatalogue(0, vemo::platform::StartMode::Scan).ok());
        server = std::make_unique<RunningServer>(*desk);
    }
    Phone phone() { return Phone(server->port()); }

    vemo::test::TempHome home;
    // Milliseconds, moved by hand. The test advances the clock while requests are answered on
    // another thread, hence the atomic. The tests depend on nothing else moving it, as waits and
    // reports are checked to the exact step.
    std::atomic<qint64> now{1000};
    std::unique_ptr<WebDesk> desk;
    std::unique_ptr<RunningServer> server;
};

// False when there was no answer at all, so EXPECT_FALSE(has(...)) also holds for a failed
// connection. A test of absence needs something beside it that shows the page did arrive.
bool has(const httplib::Result& r, const QString& text)
{
    return r && QString::fromStdString(r->body).contains(text);
}

}  // namespace

TEST(WebPage, SearchMatchesNumberTitleTagAndDetailIgnoringCaseAndWidth)
{
    PageRig rig;
    // Numbers are listed in the order the search must return them, since whole vectors are
    // compared. The hyphen does not count: "10-000" is found as 10000, which begins all three song
    // numbers. A query of blanks finds nothing instead of everything.
    const struct {
        const char* query;
        std::vector<int> numbers;
    } cases[] = {
        {"100005", {100005}},
        {"10-0006", {100006}},
        {"１０-０００７", {100007}},  // full-width digits
        {"opening", {100005}},
        {"abc", {100007}},            // full-width capitals in the title
        {"タグ", {100007}},           // half-width katakana in the tag
        {"ﾗｲﾌﾞ", {100007}},           // and the other way round in the detail
        {"10-000", {100005, 100006, 100007}},
        {"  ", {}},
        {"Opening\nSong", {}},        // no match across two fields
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const SearchPage page = rig.desk->songs()->search(QString::fromUtf8(c.query), 0);
        std::vector<int> numbers;
        for (const SongHit& h : page.hits)
            numbers.push_back(h.number);
        EXPECT_EQ(numbers, c.numbers);
        EXPECT_EQ(page.total, int(c.numbers.size()));
    }

    Phone phone = rig.phone();
    // The same folding once more through the address line: the query is percent-encoded full-width
    // text. The page shows the number with a hyphen, while the link carries it without one, so
    // both spellings are checked.
    const auto r = phone.get("/?q=%EF%BD%81%EF%BD%82%EF%BD%83");  // ａｂｃ
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_TRUE(has(r, QStringLiteral("10-0007")));
    EXPECT_TRUE(has(r, QStringLiteral("/reserve?n=100007")));
    EXPECT_FALSE(has(r, QStringLiteral("10-0005")));
}

// 120 songs at fifty a page make pages 0 and 1 of fifty and page 2 of twenty. The three songs of
// the rig do not contain "track ", so they do not disturb the total.
TEST(WebPage, SearchPagesHoldFiftySongs)
{
    PageRig rig;
    for (int i = 0; i < 120; ++i)
        rig.home.write(QStringLiteral("movies/Pops/Track %1.mp4").arg(i, 3, 10, QLatin1Char('0')), "v");
    // PageRig loaded the catalogue before these files existed; without a second load the search
    // would still see only its three songs.
    ASSERT_TRUE(rig.desk->loadCatalogue(0, vemo::platform::StartMode::Scan).ok());
    const SearchPage first = rig.desk->songs()->search(QStringLiteral("track "), 0);
    const SearchPage last = rig.desk->songs()->search(QStringLiteral("track "), 2);
    EXPECT_EQ(first.total, 120);
    EXPECT_EQ(first.hits.size(), 50u);
    EXPECT_EQ(last.hits.size(), 20u);
    // The last number on page 0 lies below the first on page 2, which shows that the pages cut one
    // list sorted by number.
    EXPECT_LT(first.hits.back().number, last.hits.front().number);

    Phone phone = rig.phone();
    const auto r = phone.get("/?q=track%20&p=1");
    // The page index counts from 0 in the address and from 1 for the reader: p=1 is shown as "2 /
    // 3", with links back to p=0 and on to p=2.
    EXPECT_TRUE(has(r, QStringLiteral("2 / 3")));
    EXPECT_TRUE(has(r, QStringLiteral("p=0\">前へ")));
    EXPECT_TRUE(has(r, QStringLiteral("p=2\">次へ")));
}

TEST(WebPage, HostileTextsComeBackEscaped)
{
    PageRig rig;
    Phone phone = rig.phone();
    const auto found = phone.get("/?q=%3Cimg");
    ASSERT_TRUE(found);
    const QString body = QString::fromStdString(found->body);
    EXPECT_TRUE(body.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt; &amp; &quot;Q&quot;")));
    EXPECT_TRUE(body.contains(QStringLiteral("value=\"&lt;img\"")));  // the query in its box
    // Both the query box and the title begin with this text, so a single place that forgets to
    // escape is enough to fail here.
    EXPECT_FALSE(body.contains(QStringLiteral("<img")));

    // Cleaning and escaping are separate steps. Cleaning takes out the double quotes and the
    // control character, leaving <b>A&B'</b>; the angle brackets, ampersand and apostrophe stay in
    // the name and are escaped only when the page is built.
    const auto reserved = phone.post("/reserve", {{"n", "100006"}, {"name", "<b>\"A&B'\"</b>\x01"}});
    ASSERT_TRUE(reserved);
    ASSERT_EQ(reserved->status, 303);
    // A successful post answers 303 with the address of the status page, so the browser loads that
    // page with a GET and a reload does not post the form again.
    const auto status = phone.get(reserved->get_header_value("Location"));
    const QString page = QString::fromStdString(status->body);
    EXPECT_TRUE(page.contains(QStringLiteral("お名前：&lt;b&gt;A&amp;B&#39;&lt;/b&gt;"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;")));
    EXPECT_FALSE(page.contains(QStringLiteral("<b>A")));
    EXPECT_TRUE(page.contains(QStringLiteral("ショーに渡しているところです。まだ予約リストには入っていません。")));

    EXPECT_EQ(escapeHtml(QStringLiteral("<a href='x'>\"&\"</a>")),
              QStringLiteral("&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;"));
}

TEST(WebPage, NamesAreCleanedAndRememberedOnThePhone)
{
    PageRig rig;
    Phone phone = rig.phone();
    // The first page gives the phone its token cookie, which post() then sends along. Without this
    // visit the reservation would end at the token check with 403 and the name would not be looked
    // at.
    phone.get("/");
    const auto r = phone.post("/reserve", {{"n", "100005"}, {"name", " 山田\t\"花子\"、とても長い名前のお客さま１２３４５ "}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 303);
    const auto pending = rig.desk->pendingRequests();
    ASSERT_EQ(pending.size(), 1u);
    // Tab, double quotes and outer blanks go first, and only then is the rest cut to 20
    // characters: the cut falls after １２３, so ４５ is lost. Cutting before cleaning would have cost
    // the guest visible characters.
    EXPECT_EQ(pending.front().name, QStringLiteral("山田花子、とても長い名前のお客さま１２３"));
    // size() counts UTF-16 units, which equals characters here because the whole name lies in the
    // basic plane. The emoji check further down has to count through toUcs4() instead, where 20
    // characters are 40 units.
    EXPECT_EQ(pending.front().name.size(), kMaxNameLength);
    // The reservation form of the next song has the name filled in.
    const auto form = phone.get("/reserve?n=100007");
    EXPECT_TRUE(has(form, QStringLiteral("value=\"山田花子、とても長い名前のお客さま１２３\"")));
    // A name of 20 characters outside the basic plane is cut at 20 characters, not 20 halves.
    EXPECT_EQ(cleanName(QString(25, QChar(u'x')).replace(u'x', QStringLiteral("😀"))).toUcs4().size(), kMaxNameLength);
}

TEST(WebPage, RefusalsComeWithAClearPage)
{
    PageRig rig;
    Phone phone = rig.phone();
    phone.get("/");
    // The order of the rows matters, as they share one phone. The refused rows must not use up a
    // place; "first" and "second" then fill the limit of two, and only because of them is "third"
    // refused. The lambdas run in the loop below and not while the table is built.
    const struct {
        const char* what;
        std::function<httplib::Result()> send;
        int status;
        QString text;
    } cases[] = {
        {"no token", [&] { return phone.post("/reserve", {{"n", "100005"}, {"name", "A"}}, false); }, 403,
         QStringLiteral("フォームの確認ができませんでした")},
        {"wrong token", [&] { return phone.post("/reserve", {{"n", "100005"}, {"name", "A"}, {"t", "0123456789abcdef0123456789abcdef"}}, false); },
         403, QStringLiteral("フォームの確認ができませんでした")},
        {"oversized body", [&] { return phone.postRaw("/reserve", "name=" + std::string(5000, 'a')); }, 413,
         QStringLiteral("送信されたデータが大きすぎます")},
        {"unknown song", [&] { return phone.post("/reserve", {{"n", "999999"}, {"name", "A"}}); }, 409,
         QStringLiteral("その曲番号は登録されていません")},
        {"empty name", [&] { return phone.post("/reserve", {{"n", "100005"}, {"name", " \"\" "}}); }, 409,
         QStringLiteral("お名前を入力してください")},
        {"first", [&] { return phone.post("/reserve", {{"n", "100005"}, {"name", "A"}}); }, 303, {}},
        {"second", [&] { return phone.post("/reserve", {{"n", "100007"}, {"name", "A"}}); }, 303, {}},
        {"third", [&] { return phone.post("/reserve", {{"n", "100007"}, {"name", "A"}}); }, 409,
         QStringLiteral("同時に予約できるのは2曲まで")},
        {"no path", [&] { return phone.get("/../system/web.ini"); }, 404, QStringLiteral("ページが見つかりません")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = c.send();
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_TRUE(c.text.isEmpty() || has(r, c.text)) << r->body;
    }
    // Only "first" and "second" left a request behind. The count also fails if a refusal was shown
    // to the guest but the request was queued all the same.
    EXPECT_EQ(rig.desk->pendingRequests().size(), 2u);

    // The waiting requests of the whole desk have a limit too (other phones).
    for (int i = 0; i < 198; ++i)
        ASSERT_TRUE(rig.desk->reserve(100005, QStringLiteral("B"), QStringLiteral("10.0.%1.%2").arg(i / 100).arg(i % 100)).ok());
    const auto full = rig.desk->reserve(100005, QStringLiteral("C"), QStringLiteral("10.9.9.9"));
    ASSERT_FALSE(full.ok());
    EXPECT_TRUE(full.message().contains(QStringLiteral("混み合って")));
}

TEST(WebPage, TheOperatorPageWantsThePinAndSlowsDownGuessing)
{
    PageRig rig;
    Phone phone = rig.phone();
    EXPECT_TRUE(has(phone.get("/admin"), QStringLiteral("暗証番号")));
    // Nothing an operator does works without the PIN.
    const auto anonymous = phone.post("/admin/open", {{"open", "0"}});
    // The phone has its form token by now, so the 403 comes from the missing login. The switch is
    // read as well, since a refusal that had already closed the desk would be no refusal.
    EXPECT_EQ(anonymous->status, 403);
    EXPECT_TRUE(rig.desk->switchedOpen());

    const auto wrong = phone.post("/admin/login", {{"pin", "1357"}});
    EXPECT_EQ(wrong->status, 403);
    EXPECT_TRUE(has(wrong, QStringLiteral("暗証番号が違います")));
    // Right away even the right PIN waits.
    const auto tooSoon = phone.post("/admin/login", {{"pin", "2468013579"}});
    // The PIN is correct, yet the answer is 429 because the wrong try just before still holds this
    // address back. After two seconds on the rig's clock the same post is accepted.
    EXPECT_EQ(tooSoon->status, 429);
    EXPECT_TRUE(has(tooSoon, QStringLiteral("入れません")));
    rig.now += 2000;
    const auto right = phone.post("/admin/login", {{"pin", "2468013579"}});
    ASSERT_EQ(right->status, 303);
    EXPECT_FALSE(phone.cookie("vemo_admin").empty());
    EXPECT_TRUE(has(phone.get("/admin"), QStringLiteral("予約受付：<b>受付中")));

    // The operator closes reservations: the audience is told, and a reservation is refused.
    const auto closed = phone.post("/admin/open", {{"open", "0"}});
    EXPECT_EQ(closed->status, 303);
    EXPECT_FALSE(rig.desk->switchedOpen());
    EXPECT_TRUE(has(phone.get("/admin"), QStringLiteral("予約受付：<b>停止中")));
    // What was done is said by the page in its own words; a link cannot bring a text of its own.
    EXPECT_TRUE(has(phone.get(closed->get_header_value("Location")), QStringLiteral("予約の受付を止めました。")));
    const auto forged = phone.get("/admin?done=%E9%9B%BB%E6%BA%90%E3%82%92%E5%88%87%E3%81%A3%E3%81%A6%E3%81%8F%E3%81%A0%E3%81%95%E3%81%84");
    EXPECT_FALSE(has(forged, QStringLiteral("電源を切ってください")));
    EXPECT_FALSE(has(forged, QStringLiteral("class=\"ok\"")));
    // A second phone has cookies of its own, so it sees what the audience sees and not the
    // operator's view.
    Phone guest = rig.phone();
    EXPECT_TRUE(has(guest.get("/?q=opening"), QStringLiteral("ただいま予約を受け付けていません")));
    EXPECT_FALSE(has(guest.get("/?q=opening"), QStringLiteral("予約する")));
    // This guest has loaded pages and holds a token, so 409 can only mean that reservations are
    // closed. With 403 the request would have failed earlier and proved nothing about the switch.
    EXPECT_EQ(guest.post("/reserve", {{"n", "100005"}, {"name", "A"}})->status, 409);
    EXPECT_EQ(phone.post("/admin/open", {{"open", "1"}})->status, 303);
    EXPECT_TRUE(rig.desk->switchedOpen());
    // The switch is kept in the settings file.
    auto settings = WebSettings::loadOrCreate(rig.home.path());
    ASSERT_TRUE(settings.ok());
    EXPECT_TRUE(settings->open);
    // The rig did not write a PIN to the file itself. Reading it back shows that throwing the
    // switch saves the settings as a whole; if only `open` were written, the operator's PIN would
    // be replaced at the next load.
    EXPECT_EQ(settings->pin, QStringLiteral("2468013579"));
}

TEST(WebPage, WithoutASetlistTheShowTakesNothingAndThePageSaysClosed)
{
    PageRig rig(false);
    Phone phone = rig.phone();
    EXPECT_TRUE(has(phone.get("/?q=opening"), QStringLiteral("ただいま予約を受け付けていません")));
    // Reservations were not switched off here; the missing system/setlist.txt alone makes the desk
    // refuse. The refusal comes before anything is queued, so no request is left to go out once
    // the file appears.
    EXPECT_EQ(phone.post("/reserve", {{"n", "100005"}, {"name", "A"}})->status, 409);
    EXPECT_TRUE(rig.desk->pendingRequests().empty());
    rig.now += 10000;
    phone.post("/admin/login", {{"pin", "2468013579"}});
    EXPECT_TRUE(has(phone.get("/admin"), QStringLiteral("system/setlist.txt がないため")));
}

TEST(WebPage, SettingsAreCreatedWithAPinAndRead)
{
    vemo::test::TempHome home;
    bool created = false;
    auto first = WebSettings::loadOrCreate(home.path(), &created);
    ASSERT_TRUE(first.ok());
    EXPECT_TRUE(created);
    EXPECT_EQ(first->pin.size(), 10);
    EXPECT_EQ(first->listenPort, 8080);
    EXPECT_EQ(first->listenHost, QStringLiteral("0.0.0.0"));
    home.write("system/web.ini", "listen=127.0.0.1:9090\r\npin=86420864\r\nmax_per_client=3\r\nmax_per_address=7\r\nopen=0\r\n");
    // `created` is still true from the first call, so the check below shows that the function sets
    // it to false and does not merely leave it alone.
    auto read = WebSettings::loadOrCreate(home.path(), &created);
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(created);
    EXPECT_EQ(read->listenHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(read->listenPort, 9090);
    EXPECT_EQ(read->pin, QStringLiteral("86420864"));
    EXPECT_EQ(read->maxPerClient, 3);
    EXPECT_EQ(read->maxPerAddress, 7);
    EXPECT_FALSE(read->open);
    // A PIN short enough to be guessed in an evening is replaced by a new one, and kept.
    home.write("system/web.ini", "pin=123456\r\n");
    auto replaced = WebSettings::loadOrCreate(home.path());
    ASSERT_TRUE(replaced.ok());
    EXPECT_EQ(replaced->pin.size(), 10);
    // Loading again must give the same PIN, which proves that the replacement was written to the
    // file. If it lived only in memory, every start would show the operator a different one. Eight
    // digits were accepted above, six are not.
    EXPECT_EQ(WebSettings::loadOrCreate(home.path())->pin, replaced->pin);
    home.write("system/web.ini", "listen=nowhere:port\r\n");
    // A listen address that cannot be read is an error. Falling back to the default would start
    // the server somewhere the operator did not ask for.
    EXPECT_FALSE(WebSettings::loadOrCreate(home.path()).ok());
    // Behind a proxy: both settings are read, and a wrong one is said, not ignored.
    home.write("system/web.ini", "pin=86420864\r\ntrusted_proxies=127.0.0.1, ::1\r\npublic_url=https://karaoke.example/room1/\r\n");
    auto proxied = WebSettings::loadOrCreate(home.path());
    ASSERT_TRUE(proxied.ok());
    EXPECT_EQ(proxied->trustedProxies, QStringLiteral("127.0.0.1, ::1"));
    EXPECT_EQ(proxied->publicUrl, QStringLiteral("https://karaoke.example/room1/"));
    home.write("system/web.ini", "pin=86420864\r\npublic_url=karaoke.example/room1/\r\n");
    const auto wrongUrl = WebSettings::loadOrCreate(home.path());
    // The address lacks its scheme. The error must contain the key `public_url`, so that the
    // operator can find the line in the file.
    ASSERT_FALSE(wrongUrl.ok());
    EXPECT_TRUE(wrongUrl.message().contains(QStringLiteral("public_url")));
}

namespace {

// The value of a hidden field of a page's form.
std::string field(const httplib::Result& r, const char* name)
{
    if (!r)
        return {};
    // The search needs `name` directly followed by `value`, as the page writes them; changing the
    // order of the attributes there breaks this helper. The value is returned as it stands in the
    // HTML, up to the next quote. No answer, no such field and an empty value all give an empty
    // string.
    const std::string marker = std::string("name=\"") + name + "\" value=\"";
    const auto at = r->body.find(marker);
    if (at == std::string::npos)
        return {};
    const auto start = at + marker.size();
    return r->body.substr(start, r->body.find('"', start) - start);
}

// The show's side of the online folder, once: it reads add_song.tmp and lists the reservation
// as waiting in pr_list.db after `queue` (slot 0 playing first).
void showTakes(PageRig& rig, QStringList& queue)
{
    // The request file is written during a tick, so the desk gets three, each 250 ms after the
    // last. The second loop at the end lets it notice that the file is gone and that the song
    // stands in the snapshot.
    for (int i = 0; i < 3; ++i) {
        rig.now += 250;
        rig.desk->tick();
    }
    const QString request = rig.home.path(QStringLiteral("web/vemo/add_song.tmp"));
    auto fields = vemo::platform::readLines(request);
    // A fatal assertion in a helper leaves only the helper. The calling test carries on, so its
    // own checks will probably fail as well; the first failure reported is the one to look at.
    ASSERT_TRUE(fields.ok());
    QFile::remove(request);
    const QStringList parts = fields.value().value(0).split(u',');
    const QString name = parts.value(1).mid(1).chopped(1);
    queue << parts.value(0) + QStringLiteral("/title///") + name;
    ASSERT_TRUE(vemo::platform::writeLinesAtomic(rig.home.path(QStringLiteral("web/vemo/pr_list.db")), queue).ok());
    for (int i = 0; i < 3; ++i) {
        rig.now += 250;
        rig.desk->tick();
    }
}

}  // namespace

TEST(WebPage, EachFormReservesOnceWhateverTheBrowserRepeats)
{
    PageRig rig;
    Phone phone = rig.phone();
    const auto form = phone.get("/reserve?n=100005");
    const std::string key = field(form, "k");
    ASSERT_EQ(key.size(), 32u);

    // A double tap: the same form posted twice at once, from two connections.
    Phone sameTab = rig.phone();
    // With the same cookies both connections count as the same phone, which is what a double tap
    // looks like to the server.
    sameTab.copyCookiesFrom(phone);
    // Each thread fills its own result, and both are read only after the joins, so no lock is
    // needed. Which post wins is left to chance; the checks ask only that both get the same answer
    // and that one request is queued.
    std::optional<httplib::Result> one, two;
    std::thread a([&] { one.emplace(phone.post("/reserve", {{"n", "100005"}, {"name", "A"}, {"k", key}})); });
    std::thread b([&] { two.emplace(sameTab.post("/reserve", {{"n", "100005"}, {"name", "A"}, {"k", key}})); });
    a.join();
    b.join();
    const httplib::Result& first = *one;
    const httplib::Result& second = *two;
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->status, 303);
    EXPECT_EQ(second->status, 303);
    const std::string status = first->get_header_value("Location");
    EXPECT_EQ(second->get_header_value("Location"), status);
    EXPECT_EQ(rig.desk->pendingRequests().size(), 1u);

    // Back to the form (the browser loads it again): it says the song was sent and links to the
    // reservation, with no form to send again; a retry after a lost answer (the browser posting
    // the form once more) gives the first reservation's status again.
    const auto back = phone.get("/reserve?n=100005");
    // An empty key stands for a page without a form: the song has been sent, so there is nothing
    // to send again.
    EXPECT_EQ(field(back, "k"), "");
    EXPECT_TRUE(QString::fromStdString(back->body).contains(QStringLiteral("この曲の予約は送信済みです（お名前：A）")));
    EXPECT_TRUE(back->body.find("href=\"" + status + "\"") != std::string::npos) << back->body;
    // Posting the old key once more is not an error. It leads to the status page of the first
    // reservation, so a guest whose answer got lost on the way still arrives there, and the queue
    // stays at one.
    const auto again = phone.post("/reserve", {{"n", "100005"}, {"name", "A"}, {"k", key}});
    EXPECT_EQ(again->get_header_value("Location"), status);
    EXPECT_EQ(rig.desk->pendingRequests().size(), 1u);

    // Another song is another reservation.
    const auto other = phone.get("/reserve?n=100007");
    EXPECT_NE(field(other, "k"), key);
    const auto next = phone.post("/reserve", {{"n", "100007"}, {"name", "A"}, {"k", field(other, "k")}});
    EXPECT_EQ(next->status, 303);
    EXPECT_NE(next->get_header_value("Location"), status);
    EXPECT_EQ(rig.desk->pendingRequests().size(), 2u);
}

TEST(WebPage, AStatusPageIsOnlyForThePhoneThatReserved)
{
    PageRig rig;
    Phone owner = rig.phone(), other = rig.phone();
    owner.get("/");
    const auto r = owner.post("/reserve", {{"n", "100005"}, {"name", "A"}});
    ASSERT_EQ(r->status, 303);
    EXPECT_EQ(owner.get(r->get_header_value("Location"))->status, 200);
    other.get("/");
    // One reservation exists, so at least three of these ids belong to nothing. As all four get
    // the same 404, another phone cannot tell an existing reservation from a missing one.
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(other.get("/status?id=" + std::to_string(id))->status, 404) << id;
}

TEST(WebPage, LimitsCountAGuestsSongsStillWaitingInTheShowsQueue)
{
    PageRig rig;
    QStringList queue{QStringLiteral("0////")};
    // The desk counts songs by this value, made from the token a phone carries. Handing it over
    // directly lets the test keep the guest the same while the address changes.
    const QString guest = WebDesk::guestOf(QStringLiteral("0123456789abcdef0123456789abcdef"));
    // Two songs of one guest, from two addresses: one in the show's queue, one handed over.
    ASSERT_TRUE(rig.desk->reserve(100005, QStringLiteral("A"), QStringLiteral("10.0.0.1"), guest).ok());
    showTakes(rig, queue);
    ASSERT_TRUE(rig.desk->reserve(100006, QStringLiteral("A"), QStringLiteral("10.0.0.2"), guest).ok());
    // One song waits at slot 1 of the snapshot and one is still with the desk. The limit has to
    // add both; counting only pending requests would give 1 and let the guest fill the show's
    // queue.
    EXPECT_EQ(rig.desk->songsWaiting(guest, {}), 2);
    const auto third = rig.desk->reserve(100007, QStringLiteral("A"), QStringLiteral("10.0.0.3"), guest);
    ASSERT_FALSE(third.ok());
    EXPECT_TRUE(third.message().contains(QStringLiteral("同時に予約できるのは2曲まで")));
    // The first song starts playing: the guest may reserve again.
    showTakes(rig, queue);
    // After the second hand-over the list is the empty entry, 100005 and 100006. Dropping the
    // first moves 100005 to slot 0, where it is playing and no longer counts; 100006 at slot 1
    // remains, so the count is 1.
    queue.removeAt(0);  // slot 0 is now the first song
    ASSERT_TRUE(vemo::platform::writeLinesAtomic(rig.home.path(QStringLiteral("web/vemo/pr_list.db")), queue).ok());
    EXPECT_EQ(rig.desk->songsWaiting(guest, {}), 1);
    EXPECT_TRUE(rig.desk->reserve(100007, QStringLiteral("A"), QStringLiteral("10.0.0.3"), guest).ok());

    // Many guests behind one address share its limit (max_per_address).
    WebSettings settings = rig.desk->settings();
    // Every reservation in the loop has a different guest, so the limit for one guest cannot stop
    // it. Of the maxPerAddress + 3 tries the last three are refused, and ok() adds up as 0 or 1.
    int accepted = 0;
    for (int i = 0; i < settings.maxPerAddress + 3; ++i)
        accepted += rig.desk->reserve(100005, QStringLiteral("G%1").arg(i), QStringLiteral("10.0.9.9"),
                                      WebDesk::guestOf(QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0'))))
                        .ok();
    EXPECT_EQ(accepted, settings.maxPerAddress);
    EXPECT_TRUE(rig.desk->reserve(100005, QStringLiteral("X"), QStringLiteral("10.0.9.9"), QStringLiteral("x"))
                    .message()
                    .contains(QStringLiteral("このネットワークからの予約")));
}

TEST(WebPage, GuessersShareOneWrongPinASecondAndTheOperatorIsNotLockedOut)
{
    PageRig rig;
    const QString pin = QStringLiteral("2468013579");
    // 300 addresses: the first wrong PIN of each is checked at once; after that, all of them
    // together get at most one wrong PIN a second.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(rig.desk->checkPin(QStringLiteral("0000000000"), QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250)),
                  WebDesk::PinCheck::Wrong);
    const qint64 start = rig.now;
    // Counts only the tries whose PIN was really compared. Those told to wait do not count, so the
    // number shows how many guesses all 300 addresses got together.
    int wrong = 0;
    bool operatorIn = false, typoIn = false;
    qint64 typoSince = -1;
    // Two minutes in steps of 100 ms, with 300 tries in each. The events at 30000 and 60000
    // compare for equality, so a new step size must still divide both, or they are silently
    // skipped.
    while (rig.now - start < 120000) {
        for (int i = 0; i < 300; ++i)
            wrong += rig.desk->checkPin(QStringLiteral("0000000000"),
                                        QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250)) == WebDesk::PinCheck::Wrong;
        // An operator on an address without wrong PINs is let in at once, whenever they come.
        if (rig.now - start == 30000)
            operatorIn = rig.desk->checkPin(pin, QStringLiteral("192.168.1.1")) == WebDesk::PinCheck::Ok;
        if (rig.now - start == 60000) {
            EXPECT_EQ(rig.desk->checkPin(QStringLiteral("1"), QStringLiteral("192.168.1.2")), WebDesk::PinCheck::Wrong);
            // Retries are timed from the mistake: one on each full second after it, until the PIN
            // is accepted. Being let in later than 5000 ms leaves typoIn false, so the test fails
            // on a late success too.
            typoSince = rig.now;
        }
        // One who mistyped once tries again every second, as the page asks, and gets in within
        // a few seconds.
        if (typoSince >= 0 && !typoIn && (rig.now - typoSince) % 1000 == 0 && rig.now > typoSince &&
            rig.desk->checkPin(pin, QStringLiteral("192.168.1.2")) == WebDesk::PinCheck::Ok)
            typoIn = rig.now - typoSince <= 5000;
        rig.now += 100;
    }
    EXPECT_TRUE(operatorIn);
    EXPECT_TRUE(typoIn);
    // One guess a second gives about 120 in 120 s, and one more is allowed for the edge of the
    // interval. The operator's own mistake is not in this count.
    EXPECT_LE(wrong, 121) << "wrong PINs checked in 120 s";
    EXPECT_GE(wrong, 1) << "the guessers are slowed (those that hammer most, most), not shut out for ever";
    // The addresses of one IPv6 /64 are one guesser.
    EXPECT_EQ(rig.desk->checkPin(QStringLiteral("1"), QStringLiteral("2001:db8:1:2::5")), WebDesk::PinCheck::Wrong);
    // Even the correct PIN is put off, although ::6 has not tried before: it shares the first 64
    // bits with ::5, whose wrong try came at the same moment on the clock.
    EXPECT_EQ(rig.desk->checkPin(pin, QStringLiteral("2001:db8:1:2::6")), WebDesk::PinCheck::Wait);
    // ... but the one-time link lets the operator in, once.
    Phone operatorPhone = rig.phone();
    // The key is read before the visit because using it makes the desk choose another. The last
    // check of the test compares the new link with this one.
    const std::string link = "/admin/key?k=" + rig.desk->operatorKey().toStdString();
    const auto in = operatorPhone.get(link);
    ASSERT_EQ(in->status, 303);
    EXPECT_TRUE(has(operatorPhone.get("/admin"), QStringLiteral("予約受付：<b>受付中")));
    Phone guest = rig.phone();
    const auto reused = guest.get(link);
    EXPECT_EQ(reused->status, 403);
    EXPECT_TRUE(has(reused, QStringLiteral("このリンクはもう使われています")));
    EXPECT_FALSE(has(guest.get("/admin"), QStringLiteral("予約受付")));
    EXPECT_NE("/admin/key?k=" + rig.desk->operatorKey().toStdString(), link);
}

TEST(WebPage, ForeignHostsForeignOriginsAndInlineScriptsAreRefused)
{
    PageRig rig;
    const std::string port = std::to_string(rig.server->port());
    Phone phone = rig.phone();
    phone.get("/");
    // Two separate rules: a Host that is not the server's own name and port gives 421, a foreign
    // Origin gives 403. In "a rebound site" Host and Origin agree with each other, so comparing
    // just those two would let it pass; the Host has to be checked by itself.
    const struct {
        const char* what;
        httplib::Headers headers;
        const char* method;
        int status;
    } cases[] = {
        {"a rebound name", {{"Host", "evil.example:" + port}}, "GET", 421},
        {"another port", {{"Host", "127.0.0.1:1"}}, "GET", 421},
        {"localhost", {{"Host", "localhost:" + port}}, "GET", 200},
        {"post from the page itself", {{"Origin", "http://127.0.0.1:" + port}}, "POST", 303},
        {"Origin: null", {{"Origin", "null"}}, "POST", 403},
        {"a rebound site", {{"Host", "evil.example:" + port}, {"Origin", "http://evil.example:" + port}}, "POST", 421},
        {"another site", {{"Origin", "http://evil.example"}}, "POST", 403},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each request carries the correct token, so a refusal must come from the headers under
        // test. Only the post from the page itself succeeds, which is why one request is pending
        // afterwards.
        const std::string body = "n=100005&name=A&t=" + phone.cookie("vemo_t");
        const auto r = phone.send(c.method, c.method == std::string("GET") ? "/" : "/reserve", c.headers, body);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
    }
    EXPECT_EQ(rig.desk->pendingRequests().size(), 1u);

    const auto queue = phone.get("/queue");
    const std::string policy = queue->get_header_value("Content-Security-Policy");
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
    EXPECT_EQ(policy.find("script-src 'unsafe-inline'"), std::string::npos) << policy;
    EXPECT_NE(queue->body.find("<script src=\"/app.js\"></script>"), std::string::npos);
    // Under this policy a browser does not run script written into the page, so the queue page has
    // to load its script from /app.js. An inline block would quietly stop working.
    EXPECT_EQ(queue->body.find("<script>"), std::string::npos);
    const auto script = phone.get("/app.js");
    EXPECT_EQ(script->status, 200);
    EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_NE(script->body.find("/queue?part=1"), std::string::npos);
}

TEST(WebPage, InvisibleNamesAreRefusedAndALostTokenKeepsTheChosenSong)
{
    const struct {
        QString raw;
        QString kept;
    } names[] = {
        {QStringLiteral("\u200B\u200B"), {}},
        {QStringLiteral(" \u3164 \u2800 "), {}},
        {QStringLiteral("\u202E\u2066"), {}},
        {QStringLiteral("\u202Eevil.exe"), QStringLiteral("evil.exe")},
        {QStringLiteral("A\u200BB"), QStringLiteral("AB")},
        {QStringLiteral("👨\u200D👩\u200D👧"), QStringLiteral("👨\u200D👩\u200D👧")},  // an emoji keeps its joiners
        // Nothing visible by the characters' properties: the Khmer inherent vowels
        // (default-ignorable), a combining mark with no base, a variation selector of the
        // supplement, the musical null notehead (an empty glyph), an ideographic space.
        {QStringLiteral("\u17B4\u17B5"), {}},
        {QStringLiteral("\u0301"), {}},
        {QString::fromUcs4(U"\U000E0100"), {}},
        {QString::fromUcs4(U"\U0001D159"), {}},
        {QStringLiteral("\u3000\u180E\uFE0F"), {}},
        // A mark before the first visible character goes; one on a letter stays.
        {QStringLiteral("\u0301e\u0301"), QStringLiteral("e\u0301")},
        {QStringLiteral("\u17B4田中"), QStringLiteral("田中")},
    };
    for (const auto& n : names)
        EXPECT_EQ(cleanName(n.raw), n.kept) << n.raw.toStdString();

    PageRig rig;
    Phone phone = rig.phone();
    phone.get("/");
    const auto invisible = phone.post("/reserve", {{"n", "100005"}, {"name", "\u200B\u202E"}});
    EXPECT_EQ(invisible->status, 409);
    EXPECT_TRUE(has(invisible, QStringLiteral("お名前を入力してください")));

    // A phone whose token cookie is gone posts its form: the form comes back with its song and
    // name, and a new token that works.
    Phone forgetful = rig.phone();
    // The token is written in the form but the phone has no cookie to match it. The last argument
    // keeps post() from adding a token of its own.
    const auto back = forgetful.post("/reserve", {{"n", "100007"}, {"name", "Ｂ"}, {"t", "0123456789abcdef0123456789abcdef"}}, false);
    EXPECT_EQ(back->status, 403);
    EXPECT_EQ(field(back, "n"), "100007");
    EXPECT_TRUE(has(back, QStringLiteral("value=\"Ｂ\"")));
    EXPECT_TRUE(has(back, QStringLiteral("もう一度「この曲を予約する」を押してください")));
    // For this to succeed, the 403 page must have brought a new token cookie along with the form,
    // since post() takes the token from there. The guest only has to press the button again.
    EXPECT_EQ(forgetful.post("/reserve", {{"n", "100007"}, {"name", "Ｂ"}, {"k", field(back, "k")}})->status, 303);
}

TEST(WebPage, AHandOverThatCannotBeWrittenIsToldToTheOperatorNotItsReasonToTheGuest)
{
    PageRig rig;
    // The online folder cannot be made: a file stands where its parent should be.
    rig.home.write("blocked", "a file");
    // The server refers to the desk, so it must stop before the desk is replaced. A new one is
    // started once the new desk is ready.
    rig.server.reset();
    WebSettings settings;
    settings.pin = QStringLiteral("2468013579");
    rig.desk = std::make_unique<WebDesk>(rig.home.path(), rig.home.path(QStringLiteral("blocked/web/vemo")), settings,
                                         [&rig] { return rig.now.load(); });
    ASSERT_TRUE(rig.desk->start().ok());
    ASSERT_TRUE(rig.desk->loadCatalogue(0, vemo::platform::StartMode::Scan).ok());
    rig.server = std::make_unique<RunningServer>(*rig.desk);
    Phone phone = rig.phone();
    phone.get("/");
    const auto r = phone.post("/reserve", {{"n", "100005"}, {"name", "A"}});
    // The guest's reservation is accepted although the folder is unusable, because writing the
    // request file happens later, in tick(). The failure therefore shows up on the status page and
    // not as a refusal.
    ASSERT_EQ(r->status, 303);
    rig.now += 250;
    rig.desk->tick();
    EXPECT_FALSE(rig.desk->handOverProblem().isEmpty());
    const auto status = phone.get(r->get_header_value("Location"));
    EXPECT_TRUE(has(status, QStringLiteral("ただいまショーが予約を受け取れない状態です")));
    // The guest learns that there is a problem but sees no path of this computer. The operator's
    // page further down must show the path, as it is needed to repair the folder.
    EXPECT_FALSE(has(status, rig.home.path()));
    EXPECT_FALSE(has(status, QStringLiteral("blocked")));

    Phone operatorPhone = rig.phone();
    operatorPhone.get("/admin");
    ASSERT_EQ(operatorPhone.post("/admin/login", {{"pin", "2468013579"}})->status, 303);
    const auto page = operatorPhone.get("/admin");
    EXPECT_TRUE(has(page, QStringLiteral("予約をショーに渡せません：")));
    EXPECT_TRUE(has(page, QStringLiteral("blocked")));
}

TEST(WebPage, TheStartLeavesFilesNamedLikeTheJournal)
{
    // Copies the operator made of the journal (or anything else named after it) are the operator's:
    // only the program's own temporary names of a dead process are cleaned, by the command's start.
    vemo::test::TempHome home;
    // Six letters and digits after the dot look just like the ending a temporary file gets, so
    // cleaning up by pattern would delete this copy.
    home.write("system/web_journal.txt.a1B2c3", "copy");
    home.write("system/web_journal.txt.backup", "copy");
    home.write("system/web.ini", "pin=2468013579\r\n");
    WebDesk desk(home.path(), home.path(QStringLiteral("web/vemo")), WebSettings{});
    ASSERT_TRUE(desk.start().ok());
    EXPECT_EQ(home.read("system/web_journal.txt.a1B2c3"), QByteArray("copy"));
    EXPECT_EQ(home.read("system/web_journal.txt.backup"), QByteArray("copy"));
    EXPECT_TRUE(home.exists("system/web.ini"));
}

TEST(WebPage, GuestsBrowseFoldersAndTheNewestSongsAndSeeTheirOwnReservations)
{
    PageRig rig;
    for (int i = 0; i < 60; ++i)
        rig.home.write(QStringLiteral("movies/Pops/Track %1.mp4").arg(i, 3, 10, QLatin1Char('0')), "v");
    // The newest file of all.
    rig.home.write("movies/Pops/Brand new.mp4", "v");
    QFile newest(rig.home.path(QStringLiteral("movies/Pops/Brand new.mp4")));
    ASSERT_TRUE(newest.open(QIODevice::ReadWrite));
    // All other files were written within moments of each other, so their times could be equal. A
    // full day ahead makes this one clearly the newest, whatever the file system's time
    // resolution.
    ASSERT_TRUE(newest.setFileTime(QDateTime::currentDateTime().addDays(1), QFileDevice::FileModificationTime));
    newest.close();
    ASSERT_TRUE(rig.desk->loadCatalogue(0, vemo::platform::StartMode::Scan).ok());

    Phone phone = rig.phone();
    const auto start = phone.get("/");
    EXPECT_TRUE(has(start, QStringLiteral("href=\"/folder?f=0\">Anime</a> <span class=\"s\">3曲</span>")));
    EXPECT_TRUE(has(start, QStringLiteral("href=\"/folder?f=1\">Pops</a> <span class=\"s\">61曲</span>")));
    // A folder's songs in number order, fifty a page.
    const auto first = phone.get("/folder?f=1");
    const auto second = phone.get("/folder?f=1&p=1");
    ASSERT_TRUE(first && second);
    const std::string body = first->body;
    // Each song on the page has one reserve link, so counting its text counts songs: 50 here and
    // 11 on the second page, together the 61 of the folder.
    EXPECT_EQ(QString::fromStdString(body).count(QStringLiteral("予約する")), 50);
    EXPECT_LT(body.find("/reserve?n=110000"), body.find("/reserve?n=110001"));
    EXPECT_TRUE(has(first, QStringLiteral("1 / 2")));
    EXPECT_EQ(QString::fromStdString(second->body).count(QStringLiteral("予約する")), 11);
    EXPECT_EQ(phone.get("/folder?f=7")->status, 404);
    const auto fresh = phone.get("/new");
    const auto at = fresh->body.find("Brand new");
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(at, fresh->body.find("Track"));

    // My reservations: this phone's, whatever their state, and not another phone's.
    phone.get("/");
    ASSERT_EQ(phone.post("/reserve", {{"n", "100005"}, {"name", "Mine"}})->status, 303);
    Phone other = rig.phone();
    other.get("/");
    ASSERT_EQ(other.post("/reserve", {{"n", "100007"}, {"name", "Theirs"}})->status, 303);
    // The desk has not ticked since the two reservations, so both still wait to be handed over.
    // This phone's came first, which is why the other phone is told that one is ahead of it.
    const auto mine = phone.get("/mine");
    EXPECT_TRUE(has(mine, QStringLiteral("（Mine）")));
    EXPECT_TRUE(has(mine, QStringLiteral("ショーに渡しているところです")));
    // The other phone's request is behind this one among those not yet handed over.
    EXPECT_TRUE(has(other.get("/mine"), QStringLiteral("ショーに渡す順番を待っています（前に1件）")));
    EXPECT_FALSE(has(mine, QStringLiteral("Theirs")));
    EXPECT_TRUE(has(rig.phone().get("/mine"), QStringLiteral("この端末からの予約はまだありません")));
}

TEST(WebPage, TheOperatorIsToldWhyTheOnlineFolderTakesNothing)
{
    const struct {
        const char* what;
        std::function<void(vemo::test::TempHome&)> prepare;
        QString reason;
    } cases[] = {
        {"missing and cannot be made", [](vemo::test::TempHome& h) { h.write("web", "a file"); },
         QStringLiteral("フォルダーがありません")},
        {"full", [](vemo::test::TempHome& h) {
             h.mkdir("web/vemo");
             // Linux answers every write to /dev/full with "no space left". The link stands where
             // the desk writes request 1 before giving it its final name, so the test depends on
             // that temporary name; if it changes, the write succeeds and the test fails.
             ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), h.path(QStringLiteral("web/vemo/.web-request-1.part"))));
         }, QStringLiteral("ディスクの空きがありません")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vemo::test::TempHome home;
        home.write("movies/Anime/[100005]Opening.mp4", "v");
        home.write("system/setlist.txt", "");
        // The folder is spoiled before the desk exists, so the fault is there from its first try.
        c.prepare(home);
        qint64 now = 0;
        WebDesk desk(home.path(), home.path(QStringLiteral("web/vemo")), WebSettings{}, [&now] { return now; });
        ASSERT_TRUE(desk.start().ok());
        ASSERT_TRUE(desk.loadCatalogue(0, vemo::platform::StartMode::Scan).ok());
        ASSERT_TRUE(desk.reserve(100005, QStringLiteral("A"), QStringLiteral("10.0.0.1")).ok());
        now += 250;
        desk.tick();
        EXPECT_TRUE(desk.handOverProblem().contains(c.reason)) << desk.handOverProblem().toStdString();
        // A failed write does not cost the guest the song: the request stays pending for a later
        // tick.
        EXPECT_EQ(desk.pendingRequests().size(), 1u);
    }
}

namespace {

// The page offers the songs of the catalogue the show plays from in the same start mode: with a
// run.db older than the folder, the scanned songs in normal start, the database's in smart start,
// and none when the show builds no catalogue.
TEST(WebPage, ThePageListsTheCatalogueTheShowPlaysInItsStartMode)
{
    using vemo::platform::StartMode;
    vemo::test::TempHome home;
    vemo::platform::setAppFolder(home.path());
    home.write("movies/Anime/[100005]Opening.mp4", "v");
    vemo::catalogue::SongCatalogue scanned;
    ASSERT_TRUE(vemo::catalogue::load_file(scanned, home.path(), 0).ok());
    // The database is written while only 100005 exists. The file added next is missing from it,
    // and that difference tells a scan from a read of the database.
    ASSERT_TRUE(vemo::catalogue::writeCatalogueDatabase(scanned, home.path()).ok());
    home.write("movies/Anime/[100008]Later.mp4", "v");  // after the database was built

    const struct {
        StartMode mode;
        std::vector<int> listed;
    } cases[] = {
        {StartMode::Scan, {100005, 100008}},
        {StartMode::Database, {100005}},
        {StartMode::Other, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        WebDesk desk(home.path(), home.path(QStringLiteral("web/vemo")), WebSettings{});
        ASSERT_TRUE(desk.loadCatalogue(0, c.mode).ok());
        EXPECT_EQ(desk.songs()->size(), int(c.listed.size()));
        // Equal size together with every listed number means exactly these songs and no others.
        for (int number : c.listed)
            EXPECT_TRUE(desk.songs()->contains(number)) << number;
    }
    // Without the database smart start scans, as the show does.
    ASSERT_TRUE(QFile::remove(vemo::catalogue::catalogueDatabasePath(home.path())));
    WebDesk desk(home.path(), home.path(QStringLiteral("web/vemo")), WebSettings{});
    ASSERT_TRUE(desk.loadCatalogue(0, StartMode::Database).ok());
    // Song 100008 was not in the database, so finding it shows that the folder was scanned.
    EXPECT_TRUE(desk.songs()->contains(100008));
}

}  // namespace

TEST(WebPage, GuestsReadThatTheShowCannotTakeRequestsWhenARequestLiesUnread)
{
    PageRig rig;
    Phone phone = rig.phone();
    phone.get("/");
    const auto reserved = phone.post("/reserve", {{"n", "100005"}, {"name", "A"}});
    ASSERT_EQ(reserved->status, 303);
    rig.desk->tick();  // add_song.tmp is written; no show reads it
    const std::string status = reserved->get_header_value("Location");
    EXPECT_FALSE(has(phone.get(status), QStringLiteral("ショーが予約を受け取れない状態です")));
    // The report is due as soon as the full time has passed since the file was written, so no
    // extra millisecond is needed. It appears at the next tick and not by itself.
    rig.now += HandOver::kUnreadReportMs;
    rig.desk->tick();
    EXPECT_TRUE(rig.desk->handOverProblem().contains(QStringLiteral("ショーが読み取りません")));
    EXPECT_TRUE(has(phone.get(status), QStringLiteral("ただいまショーが予約を受け取れない状態です")));
    // The warning also stands on the form for another song, so a guest reads it before sending one
    // more request that nobody would pick up.
    EXPECT_TRUE(has(phone.get("/reserve?n=100007"), QStringLiteral("ただいまショーが予約を受け取れない状態です")));
}
