// The update check against a real web server on 127.0.0.1.
#include <QFile>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "web/ServiceConfig.h"
#include "web/TestServers.h"
#include "web/UpdateCheck.h"
#include "web/WebRecorders.h"

using namespace vemo;
using namespace vemo::web;

namespace {

// Records the timer instead of running one. The tests call onActTick() themselves, so retries need
// no waiting, and running only tells whether another tick would come. The tag turns from "0" to
// "1" when a new version is announced.
class RecordingUpdateView : public UpdateCheckView {
public:
    void setInfoText(const QString& text) override { texts.append(text); }
    void setInfoTag(const QString& t) override { tag = t; }
    void stopActTimer() override { running = false; }
    void startActTimer(int ms) override
    {
        running = true;
        intervals.append(ms);
    }
    QStringList texts;
    QString tag = QStringLiteral("0");
    bool running = true;  // enabled at start
    QList<int> intervals;
};

// As the server is shared, replies set by earlier tests remain; each test that reaches the server
// sets its own "info" reply first.
class UpdateCheckTest : public test::ServiceServerSuite {
protected:
    void SetUp() override
    {
        ASSERT_NE(server_->port(), 0) << "the test web server did not start";
        server_->clearRequests();
        home_.mkdir(QStringLiteral("system"));
        // The 25 is the retry interval in milliseconds, chosen unlike the default of 60000 so that
        // a test can tell the configured value was used.
        test::writeServiceIni(home_, server_->base(), 21, {}, 25);
    }

    test::TempHome home_;
    RecordingUpdateView view_;
    test::RecordingBrowser shell_;
};

TEST_F(UpdateCheckTest, ANewerVersionIsAnnouncedAndTheClickDownloadsIt)
{
    // The first line is the version in hundredths, 201 for 2.01; everything after its CRLF is the
    // text for the panel, further line breaks included.
    server_->reply(QStringLiteral("info"), QStringLiteral("201\r\nHello\r\n二行目").toUtf8());
    // The callback supplies the account ID; its & shows whether the value is encoded in the
    // request and in the download address.
    UpdateCheck check(view_, shell_, home_.path(), QStringLiteral("2.00"),
                      [] { return QStringLiteral("a&b"); });
    check.onActTick();

    // The connecting notice comes first and the result replaces it. The size is fatal because both
    // entries are indexed below.
    ASSERT_EQ(view_.texts.size(), 2);
    EXPECT_EQ(view_.texts[0], QStringLiteral("ネットワークに接続しています..."));
    EXPECT_EQ(view_.texts[1], QStringLiteral("最新バージョン「2.01」が公開されました。\n"
                                             "クリックするとダウンロードします\n")
                                  + QString(50, u'-') + QStringLiteral("\nHello\r\n二行目"));
    EXPECT_EQ(view_.tag, QStringLiteral("1"));
    EXPECT_FALSE(view_.running);
    const QJsonObject info = server_->requests().value(0).value("params").toObject();
    EXPECT_EQ(info.value("mode").toString(), QStringLiteral("info"));
    EXPECT_EQ(info.value("ver").toString(), QStringLiteral("2.00"));
    EXPECT_EQ(info.value("stt").toString(), QStringLiteral("a&b"));

    check.onInfoClicked();
    // The server's parsed parameters above hold "a&b", while the address given to the browser must
    // still carry a%26b.
    EXPECT_EQ(
        shell_.opened,
        QStringList{server_->base() + QStringLiteral("/vemo/main.cgi?mode=dl&ver=2.00&stt=a%26b")});
}

// Equal, older and unreadable versions all leave the tag at "0", but their text is still shown. At
// the end panelFor() is called directly with 2.01, a value whose product with 100 can fall just
// below 201 in binary floating point; cutting that down to 200 would announce the running version
// as new.
TEST_F(UpdateCheckTest, NoAnnouncementUnlessTheServerHasANewerVersion)
{
    struct Case {
        QByteArray reply;
        QString panel;
    } cases[] = {
        {"200\r\nお知らせ", QStringLiteral("お知らせ")},
        {"150\r\nold", QStringLiteral("old")},
        {"abc\r\nnot a number", QStringLiteral("not a number")},
        {"2", QString()},  // shorter than five characters: no information text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        server_->reply(QStringLiteral("info"), c.reply);
        RecordingUpdateView view;
        test::RecordingBrowser shell;
        UpdateCheck check(view, shell, home_.path(), QStringLiteral("2.00"),
                          [] { return QStringLiteral("guest"); });
        check.onActTick();
        // Reads the last text; with an empty list the index is -1 and value() returns an empty
        // string.
        EXPECT_EQ(view.texts.value(view.texts.size() - 1), c.panel);
        EXPECT_EQ(view.tag, QStringLiteral("0"));
        EXPECT_FALSE(view.running);
        // A click opens the download only after an announcement, so here it must do nothing.
        check.onInfoClicked();
        EXPECT_TRUE(shell.opened.isEmpty());
    }
    // Versions compare as hundredths: a running 2.01 is not older than a published 201.
    EXPECT_FALSE(
        UpdateCheck::panelFor(QStringLiteral("201\r\nx"), QStringLiteral("2.01")).announced);
    // 202 is greater than the running 201, the smallest step that counts as newer.
    EXPECT_TRUE(
        UpdateCheck::panelFor(QStringLiteral("202\r\nx"), QStringLiteral("2.01")).announced);
}

// Each kind of failure gets six ticks: the first five announce a retry and restart the timer, the
// sixth gives up. The count belongs to the UpdateCheck object, so every round builds a new one.
TEST_F(UpdateCheckTest, FailuresAreRetriedFiveTimesThenGivenUp)
{
    for (const char* how : {"empty reply", "server error", "no server"}) {
        SCOPED_TRACE(how);
        QString web = server_->base();
        // The body sent with status 500 would announce 2.01 if the status were ignored; the last
        // kind points to a port where nothing listens.
        if (QByteArray(how) == "empty reply")
            server_->reply(QStringLiteral("info"), {});
        else if (QByteArray(how) == "server error")
            server_->reply(QStringLiteral("info"), "201\r\nx", 500);
        else
            web = QStringLiteral("http://127.0.0.1:%1").arg(test::freeLoopbackPort());
        // Written before the UpdateCheck is built, and in every round, as the address differs in
        // the last one.
        test::writeServiceIni(home_, web, 21, {}, 25);

        RecordingUpdateView view;
        test::RecordingBrowser shell;
        UpdateCheck check(view, shell, home_.path(), QStringLiteral("2.00"),
                          [] { return QStringLiteral("guest"); });
        for (int n = 1; n <= 5; ++n) {
            check.onActTick();
            EXPECT_EQ(
                view.texts.value(view.texts.size() - 1),
                QStringLiteral("ネットワーク接続に失敗しました\n1分後にリトライします(%1回目)")
                    .arg(n));
            EXPECT_TRUE(view.running);
            EXPECT_EQ(check.actTag(), QString::number(n));
        }
        // The sixth failure drops the retry line from the message and leaves the timer stopped.
        check.onActTick();
        EXPECT_EQ(view.texts.value(view.texts.size() - 1),
                  QStringLiteral("ネットワーク接続に失敗しました"));
        EXPECT_FALSE(view.running);
        // Five entries of 25 ms: the sixth tick must not start the timer once more.
        EXPECT_EQ(view.intervals, QList<int>(5, 25));  // update_retry_ms
        EXPECT_EQ(view.tag, QStringLiteral("0"));
    }
}

// The same object fails once and then succeeds, so the earlier failure must neither block the
// announcement nor keep the timer running.
TEST_F(UpdateCheckTest, ARetryThatSucceedsEndsTheCheck)
{
    server_->reply(QStringLiteral("info"), {});
    UpdateCheck check(view_, shell_, home_.path(), QStringLiteral("2.00"),
                      [] { return QStringLiteral("guest"); });
    check.onActTick();
    ASSERT_TRUE(view_.running);
    server_->reply(QStringLiteral("info"), "201\r\nnews");
    check.onActTick();
    EXPECT_FALSE(view_.running);
    EXPECT_EQ(view_.tag, QStringLiteral("1"));
    EXPECT_TRUE(view_.texts.value(view_.texts.size() - 1).endsWith(QStringLiteral("\nnews")));
}

}  // namespace

TEST_F(UpdateCheckTest, AServiceThatIsNotSetUpIsAskedNothingAndNotRetried)
{
    // The file as created on first use, an empty address, and a hand-made placeholder.
    const QString placeholders[] = {QString(), QStringLiteral("https://vemo-service.invalid"),
                                    QStringLiteral("http://shop.INVALID.:8080/")};
    // Round -1 leaves the file absent; rounds 0 to 2 write the placeholders in order. The last has
    // upper case, a trailing dot, a port and a path, so the host has to be normalised before its
    // ending is compared.
    for (int i = -1; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Removed in each round, so that round -1 really starts without the file SetUp() wrote.
        QFile::remove(home_.path(QStringLiteral("system/service.ini")));
        if (i >= 0)
            test::writeServiceIni(home_, placeholders[i], 21, {}, 25);  // created with defaults when -1
        server_->clearRequests();
        RecordingUpdateView view;
        test::RecordingBrowser shell;
        UpdateCheck check(view, shell, home_.path(), QStringLiteral("2.00"),
                          [] { return QStringLiteral("guest"); });
        check.onActTick();
        // The whole list is compared: the notice is the only text, with no connecting message
        // before it.
        EXPECT_EQ(view.texts, QStringList{QString::fromUtf16(kUpdateCheckOffText)});
        EXPECT_FALSE(view.running);
        EXPECT_TRUE(view.intervals.isEmpty());
        check.onInfoClicked();
        EXPECT_TRUE(shell.opened.isEmpty());
    }
    EXPECT_TRUE(server_->requests().isEmpty());
    // The notice has to name the file in which the user can set the address.
    EXPECT_TRUE(QString::fromUtf16(kUpdateCheckOffText).contains(QStringLiteral("system/service.ini")));
}
