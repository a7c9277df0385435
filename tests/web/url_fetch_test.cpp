// The URL fetch against a real HTTP server on 127.0.0.1, and the service configuration file.
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/TextCodec.h"
#include "support/TestSupport.h"
#include "web/ServiceConfig.h"
#include "web/TestServers.h"
#include "web/UrlFetch.h"

using namespace vemo;
using namespace vemo::web;

namespace {

// The web server comes from the base suite and is shared, so each test sets the replies it needs
// before it fetches.
class UrlFetchTest : public test::ServiceServerSuite {
protected:
    void SetUp() override { ASSERT_NE(server_->port(), 0) << "the test web server did not start"; }

    // Each call uses a new UrlFetch, and the mode in the address selects the reply set on the
    // server. RequestUrl only names the address; the text comes from OpenRequest, which returns
    // when the request has ended or the timeout in seconds has passed.
    static QString fetch(const QString& mode, int timeout = 5)
    {
        UrlFetch f(timeout);
        f.RequestUrl(server_->base() + QStringLiteral("/vemo/main.cgi?mode=") + mode);
        return f.OpenRequest();
    }

};

TEST_F(UrlFetchTest, DecodesTheBodyByItsCharsetOrByTheCodecRules)
{
    // The text holds characters that exist in both encodings, so the same string can be sent
    // either way and compared with one expected value.
    const QString japanese = QStringLiteral("201\r\n新曲を追加しました\r\n～二行目～");
    const QByteArray cp932 = platform::encodeCp932(japanese);
    const QByteArray utf8 = japanese.toUtf8();
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray contentType;
    } cases[] = {
        {"cp932 named Shift_JIS", cp932, "text/plain; charset=Shift_JIS"},
        {"cp932 named in quotes", cp932, "text/html; charset=\"shift_jis\""},
        {"cp932 without charset", cp932, "text/plain"},
        {"utf-8 named", utf8, "text/plain; charset=UTF-8"},
        {"utf-8 without charset", utf8, "text/plain"},
        {"utf-8 with a byte-order mark", QByteArray("\xEF\xBB\xBF") + utf8, ""},
    };
    // The reply is replaced on each turn. The result must be the same text every time, which also
    // means that the quotes around a charset are ignored and the byte-order mark is dropped.
    for (const Case& c : cases) {
        server_->reply(QStringLiteral("info"), c.body, 200, c.contentType);
        EXPECT_EQ(fetch(QStringLiteral("info")), japanese) << c.name;
    }
}

TEST_F(UrlFetchTest, FailuresGiveTheEmptyText)
{
    struct Case {
        const char* name;
        int status;
    } cases[] = {{"server error", 500}, {"not found", 404}, {"forbidden", 403}};
    for (const Case& c : cases) {
        // The server sends a body along with the error status. It must not come back as text, or a
        // caller would read the error page as an answer.
        server_->reply(QStringLiteral("info"), "an error page", c.status);
        EXPECT_EQ(fetch(QStringLiteral("info")), QString()) << c.name;
    }

    UrlFetch nobody(2);
    nobody.RequestUrl(QStringLiteral("http://127.0.0.1:%1/vemo/main.cgi?mode=info")
                          .arg(test::freeLoopbackPort()));
    EXPECT_EQ(nobody.OpenRequest(), QString()) << "no server listening";

    // Only http and https are fetched, so a configured address cannot read local files.
    UrlFetch file(2);
    // The path names a file that exists when VEMO_SOURCE_DIR holds the source folder, so the empty
    // text comes from the refused scheme and not from a missing file.
    file.RequestUrl(QStringLiteral("file://") + qEnvironmentVariable("VEMO_SOURCE_DIR")
                    + QStringLiteral("/CMakeLists.txt"));
    EXPECT_EQ(file.OpenRequest(), QString());
}

TEST_F(UrlFetchTest, FollowsRedirects)
{
    // The target has no host, so it has to be resolved against the address of the first request.
    // The 0 before it is the reply's delay.
    server_->reply(QStringLiteral("info"), {}, 302, "text/plain", 0,
                   QStringLiteral("/vemo/main.cgi?mode=moved"));
    server_->reply(QStringLiteral("moved"), "200\r\nmoved here");
    EXPECT_EQ(fetch(QStringLiteral("info")), QStringLiteral("200\r\nmoved here"));
}

TEST_F(UrlFetchTest, ASlowServerCountsAsAFailureAfterTheTimeout)
{
    // The reply is held back for 3 seconds while the fetch gives up after 1. The limit of 2800 ms
    // below stays under the delay, so passing it shows that the fetch did not wait for the reply.
    server_->reply(QStringLiteral("slow"), "late", 200, "text/plain", 3.0);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(fetch(QStringLiteral("slow"), 1), QString());
    EXPECT_LT(clock.elapsed(), 2800);
}

TEST(QueryValue, EncodesEveryByteButTheUnreservedOnes)
{
    EXPECT_EQ(queryValue(QStringLiteral("2.00")), QStringLiteral("2.00"));
    EXPECT_EQ(queryValue(QStringLiteral("abc-_.~XYZ09")), QStringLiteral("abc-_.~XYZ09"));
    // Without the escapes this value would add a second "mode" parameter to the address. A space
    // becomes %20 and not a plus sign.
    EXPECT_EQ(queryValue(QStringLiteral("a&mode=dl b")), QStringLiteral("a%26mode%3Ddl%20b"));
    EXPECT_EQ(queryValue(QStringLiteral("#?/+%")), QStringLiteral("%23%3F%2F%2B%25"));
    EXPECT_EQ(queryValue(QStringLiteral("あ")), QStringLiteral("%82%A0"));                // CP932
    // The é is missing from CP932, so the entire value is encoded as UTF-8: C3 A9 for é and E3 80
    // 9C for the wave dash.
    EXPECT_EQ(queryValue(QStringLiteral("é\u301C")), QStringLiteral("%C3%A9%E3%80%9C"));  // UTF-8
}

TEST(ServiceConfigFile, AMissingFileIsCreatedPrivateWithTheDefaults)
{
    test::TempHome home;
    // The folder is made first, so that load() has a place to create the file in.
    home.mkdir(QStringLiteral("system"));
    const ServiceConfig c = ServiceConfig::load(home.path());
    EXPECT_EQ(c.web, QStringLiteral("https://vemo-service.invalid"));
    EXPECT_EQ(c.registration, QStringLiteral("https://vemo-service.invalid/vemo/"));
    EXPECT_EQ(c.ftpHost, QStringLiteral("vemo-service.invalid"));
    EXPECT_EQ(c.ftpPort, 21);
    EXPECT_EQ(c.ftpUser, QStringLiteral("vemo"));
    EXPECT_EQ(c.ftpPassword, QString());
    EXPECT_EQ(c.timeoutSeconds, 10);
    EXPECT_EQ(c.updateRetryMs, 60000);

    const QString path = home.path(QStringLiteral("system/service.ini"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the owner may read the file, because it is where the FTP password gets entered.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QByteArray text = home.read(QStringLiteral("system/service.ini"));
    EXPECT_TRUE(text.contains("[service]\r\nweb=https://vemo-service.invalid\r\n"));
    EXPECT_TRUE(text.contains("\r\nftp_password=\r\n"));
    EXPECT_TRUE(text.contains("\r\nupdate_retry_ms=60000\r\n"));

    // An existing file is read, never rewritten.
    home.write(QStringLiteral("system/service.ini"), "[service]\nweb=http://127.0.0.1:8080/\n");
    // This file has plain line feeds and a single key, and both are accepted. The slash at the end
    // of the address is kept as written.
    EXPECT_EQ(ServiceConfig::load(home.path()).web, QStringLiteral("http://127.0.0.1:8080/"));
    EXPECT_EQ(home.read(QStringLiteral("system/service.ini")),
              QByteArray("[service]\nweb=http://127.0.0.1:8080/\n"));
}

TEST(ServiceConfigFile, ReadsTheServiceSectionAndKeepsDefaultsForBadValues)
{
    // Each line tests one rule: spaces around key and value are trimmed, key names ignore case,
    // and a value is split at the first equals sign only, so the password keeps its "=x". Keys of
    // another section and unknown keys have no effect.
    const ServiceConfig c = ServiceConfig::parse(
        QStringLiteral("; comment\r\n"
                       "web=http://outside.example\r\n"  // before any section: ignored
                       "[other]\r\nftp_user=nobody\r\n"
                       "[service]\r\n"
                       "  web = http://10.0.0.5:8080/ \r\n"
                       "registration=http://10.0.0.5:8080/vemo/\r\n"
                       "ftp_host=10.0.0.6\r\n"
                       "ftp_port=2121\r\n"
                       "FTP_PASSWORD=s3cret=x\r\n"
                       "timeout=abc\r\n"
                       "update_retry_ms=-5\r\n"
                       "unknown=1\r\n"));
    EXPECT_EQ(c.web, QStringLiteral("http://10.0.0.5:8080/"));
    EXPECT_EQ(c.registration, QStringLiteral("http://10.0.0.5:8080/vemo/"));
    EXPECT_EQ(c.ftpHost, QStringLiteral("10.0.0.6"));
    EXPECT_EQ(c.ftpPort, 2121);
    EXPECT_EQ(c.ftpUser, QStringLiteral("vemo"));
    EXPECT_EQ(c.ftpPassword, QStringLiteral("s3cret=x"));
    // Neither "abc" nor -5 is usable, so the timeout and the retry interval keep their defaults of
    // 10 seconds and 60000 ms.
    EXPECT_EQ(c.timeoutSeconds, 10);
    EXPECT_EQ(c.updateRetryMs, 60000);
    // The address ends with a slash and the path starts with one, and the joined address has just
    // one of them.
    EXPECT_EQ(c.webUrl(QStringLiteral("/vemo/main.cgi?mode=info")),
              QStringLiteral("http://10.0.0.5:8080/vemo/main.cgi?mode=info"));

    // A port ends at 65535, so 70000 is refused and the default 21 stays, without being cut down
    // to a smaller number.
    EXPECT_EQ(
        ServiceConfig::parse(QStringLiteral("[service]\nftp_port=70000\ntimeout=0\n")).ftpPort, 21);
}

}  // namespace
