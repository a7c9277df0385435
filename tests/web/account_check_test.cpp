// The online account check against a real web server on 127.0.0.1 that plays main.cgi.
#include <QJsonObject>
#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "support/TestSupport.h"
#include "web/ServiceConfig.h"
#include "web/TestServers.h"
#include "web/WebRecorders.h"
#include "web/WebSettingLogic.h"

using namespace vemo;
using namespace vemo::web;
using vemo::platform::MessageIcon;

namespace {

// The server is shared by the whole suite, so an answer set in one test is still there in the
// next. openWindow() resets only the request log and the history reply; a test that checks an
// account sets the check's own answer first with answer().
class AccountCheckTest : public test::ServiceServerSuite {
protected:

    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, which could do nothing without
        // a server.
        ASSERT_NE(server_->port(), 0) << "the test web server did not start";
        home_.mkdir(QStringLiteral("system"));
        test::writeServiceIni(home_, server_->base());
        openWindow();
    }

    // A freshly loaded window with "old" as the stored ID; the server forgets its requests.
    void openWindow()
    {
        server_->clearRequests();
        // Set again for every window, because a test may have replaced the history reply with an
        // empty one.
        server_->reply(QStringLiteral("upload_history_load"), kHistory.toUtf8());
        // Replacing w_ destroys the previous window, so unlocked state, recorded boxes and stored
        // IDs start afresh.
        w_ = std::make_unique<Window>();
        // Has to be in place before load(), which takes the account ID from the settings.
        w_->settings.entries[0] = QStringLiteral("old");
        w_->logic =
            std::make_unique<WebSettingLogic>(w_->view, w_->boxes, w_->shell, w_->settings.access(),
                                              home_.path(), QStringLiteral("2.00"));
        w_->logic->load();
    }

    void answer(const QByteArray& reply, int status = 200)
    {
        server_->reply(QStringLiteral("online_id_check"), reply, status);
    }

    // logic comes last so that it is destroyed before the objects it was given. The struct lives
    // on the heap and is not moved, which keeps the address held by the settings callbacks valid.
    struct Window {
        test::RecordingWebSettingView view;
        test::RecordingDialogs boxes;
        test::RecordingBrowser shell;
        test::FakeSettings settings;
        std::unique_ptr<WebSettingLogic> logic;
    };

    // Two lines with CRLF and Japanese text, so a comparison with the view also covers line ends
    // and UTF-8 decoding.
    static inline const QString kHistory =
        QStringLiteral("2024/05/01 12:00 120曲\r\n2024/04/01 09:30 100曲");
    test::TempHome home_;
    std::unique_ptr<Window> w_;
};

TEST_F(AccountCheckTest, LoadShowsTheStoredId)
{
    EXPECT_EQ(w_->logic->accountId(), QStringLiteral("old"));
    EXPECT_EQ(w_->view.idText, QStringLiteral("old"));
}

// Only the first character of the reply counts, so "Nplus more text" acts like "N". Storing the ID
// and unlocking the upload are separate effects: N and P do both, O stores "abc" but leaves the
// upload locked, and the other replies keep "old" and unlock nothing.
TEST_F(AccountCheckTest, EachAnswerCodeHasItsMessageAndEffect)
{
    struct Case {
        QByteArray reply;
        QString message;  // empty: no message
        bool unlocks;
        QString storedId;
    } cases[] = {
        {"N", QStringLiteral("[abc]のアカウントは、一般と確認が取れました "), true, "abc"},
        {"Nplus more text", QStringLiteral("[abc]のアカウントは、一般と確認が取れました "), true,
         "abc"},
        {"P", QStringLiteral("[abc]のアカウントは、プラチナと確認が取れました "), true, "abc"},
        {"O", QStringLiteral("[abc]のアカウントは、規制されたアカウントです"), false, "abc"},
        {"I", QStringLiteral("未登録のIDか、IDが間違っています"), false, "old"},
        {"W", QStringLiteral("PWを間違えています"), false, "old"},
        {"X", QString(), false, "old"},
        {"n", QString(), false, "old"},  // codes are upper case
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        openWindow();  // a fresh window for each answer
        answer(c.reply);
        w_->logic->checkAccount(QStringLiteral("abc"), QStringLiteral("pw"));

        if (c.message.isEmpty()) {
            EXPECT_TRUE(w_->boxes.boxes.isEmpty());
        } else {
            // Fatal, because the lines below index the first box; a failure ends the test and
            // leaves out the remaining cases.
            ASSERT_EQ(w_->boxes.boxes.size(), 1);
            EXPECT_EQ(w_->boxes.boxes[0].title, QStringLiteral("認証"));
            EXPECT_EQ(w_->boxes.boxes[0].text, c.message);
            EXPECT_EQ(w_->boxes.boxes[0].icon, MessageIcon::Information);
            EXPECT_EQ(w_->boxes.boxes[0].kind, test::RecordingDialogs::Kind::Message);
        }
        // The logic's own flag, the section and the button have to agree, whichever way the answer
        // went.
        EXPECT_EQ(w_->logic->uploadUnlocked(), c.unlocks);
        EXPECT_EQ(w_->view.sectionEnabled, c.unlocks);
        EXPECT_EQ(w_->view.uploadEnabled, c.unlocks);
        if (c.unlocks) {
            EXPECT_EQ(w_->view.uploadCaption, QStringLiteral("アップロード"));
        }
        EXPECT_EQ(w_->logic->accountId(), c.storedId);
        // The setter runs exactly once per check, even if the ID did not change: after "I" the
        // list is {"old"}, not empty.
        EXPECT_EQ(w_->settings.idsSet, QStringList{c.storedId});
        // The history of the ID typed is loaded whatever the answer was, I and W included.
        EXPECT_EQ(server_->modes(), (QStringList{QStringLiteral("online_id_check"),
                                                 QStringLiteral("upload_history_load")}));
        // The second request carries the ID that was typed, also where the stored one stays "old".
        // value(1) gives an empty object if that request is missing, so the comparison fails
        // without reading past the end.
        EXPECT_EQ(server_->requests().value(1).value("params").toObject().value("stt").toString(),
                  QStringLiteral("abc"));
        EXPECT_EQ(w_->view.history, kHistory);
        // The button shows progress during the check and gets its old caption back at the end.
        EXPECT_EQ(w_->view.checkCaptions,
                  (QStringList{QStringLiteral("check..."), QStringLiteral("認証")}));
        EXPECT_TRUE(w_->view.checkEnabled);
        EXPECT_EQ(w_->view.focused, 1);
        // Nothing of the answer ever unlocked or stored the password.
        EXPECT_FALSE(w_->settings.entries.join(u'|').contains(QStringLiteral("pw")));
    }
}

// The reply "G" asks a question instead of showing a message. Both answers run, since they may
// differ only in whether the page opens: the ID and the lock stay as they were.
TEST_F(AccountCheckTest, GuestOffersTheRegistrationPageAndLoadsNoHistory)
{
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        openWindow();
        answer("G");
        // Queued beforehand, because the question is asked and answered inside checkAccount().
        w_->boxes.yesNoAnswers = {yes};
        w_->logic->checkAccount(QStringLiteral("guest"), QStringLiteral("anything"));
        ASSERT_EQ(w_->boxes.boxes.size(), 1);
        EXPECT_EQ(w_->boxes.boxes[0].kind, test::RecordingDialogs::Kind::Question);
        EXPECT_EQ(w_->boxes.boxes[0].title, QStringLiteral("認証"));
        EXPECT_EQ(
            w_->boxes.boxes[0].text,
            QStringLiteral("ゲストアカウントです\n[はい]をクリックすると、登録ページへ移動します"));
        // The address comes from the registration entry that writeServiceIni() derived from the
        // server's base address.
        EXPECT_EQ(w_->shell.opened,
                  yes ? QStringList{server_->base() + QStringLiteral("/vemo/")} : QStringList{});
        EXPECT_EQ(server_->modes(), QStringList{QStringLiteral("online_id_check")});
        EXPECT_EQ(w_->logic->accountId(), QStringLiteral("old"));
        EXPECT_FALSE(w_->logic->uploadUnlocked());
        EXPECT_EQ(w_->settings.idsSet, QStringList{QStringLiteral("old")});
    }
}

// Two replies count as none: status 200 with an empty body, and status 500 even though its body is
// a valid "N". The status therefore has to be looked at before the code, or the second round would
// unlock the upload.
TEST_F(AccountCheckTest, NoReplyShowsOneErrorAndRequestsNoHistory)
{
    for (int status : {200, 500}) {
        SCOPED_TRACE(status);
        openWindow();
        answer(status == 200 ? QByteArray() : QByteArray("N"), status);
        w_->logic->checkAccount(QStringLiteral("abc"), QStringLiteral("pw"));
        ASSERT_EQ(w_->boxes.boxes.size(), 1);
        EXPECT_EQ(w_->boxes.boxes[0].title, QStringLiteral("エラー"));
        EXPECT_EQ(w_->boxes.boxes[0].text, QStringLiteral("ネットワーク接続に失敗しました"));
        EXPECT_EQ(w_->boxes.boxes[0].icon, MessageIcon::Error);
        EXPECT_EQ(server_->modes(), QStringList{QStringLiteral("online_id_check")});
        EXPECT_FALSE(w_->logic->uploadUnlocked());
        EXPECT_EQ(w_->settings.idsSet, QStringList{QStringLiteral("old")});  // rewritten unchanged
        EXPECT_TRUE(w_->view.checkEnabled);
        EXPECT_EQ(w_->view.checkCaption, QStringLiteral("認証"));
    }
}

// The check and the history are separate requests, so a failure of the second does not undo the
// first: the account is confirmed, then the error follows, and the upload stays unlocked.
TEST_F(AccountCheckTest, AnEmptyHistoryReplyIsAnErrorAfterTheAnswer)
{
    answer("N");
    // Replaces the reply that openWindow() set; the next openWindow() puts it back.
    server_->reply(QStringLiteral("upload_history_load"), {});
    w_->logic->checkAccount(QStringLiteral("abc"), QStringLiteral("pw"));
    EXPECT_EQ(w_->boxes.texts(),
              (QStringList{QStringLiteral("[abc]のアカウントは、一般と確認が取れました "),
                           QStringLiteral("ネットワーク接続に失敗しました")}));
    EXPECT_EQ(w_->boxes.boxes[1].icon, MessageIcon::Error);
    EXPECT_TRUE(w_->logic->uploadUnlocked());
    EXPECT_EQ(w_->view.history, QString());  // the label keeps its text
}

// Typed text goes into the query string, where & and = separate parameters and # ends the query.
// The parsed parameters and the raw path are both examined, since the first show what the server
// understood and the second shows how it was sent.
TEST_F(AccountCheckTest, QueryValuesArrivePercentEncodedAndCannotChangeTheRequest)
{
    answer("I");
    // Unencoded, this would end stt after "a" and add a second mode with the value "dl b".
    const QString id = QStringLiteral("a&mode=dl b");
    const QString pw = QStringLiteral("p#w&stt=x ひみつ");
    w_->logic->checkAccount(id, pw);
    const QList<QJsonObject> requests = server_->requests();
    ASSERT_EQ(requests.size(), 2);
    const QJsonObject check = requests[0].value("params").toObject();
    EXPECT_EQ(check.value("mode").toString(), QStringLiteral("online_id_check"));
    EXPECT_EQ(check.value("ver").toString(), QStringLiteral("2.00"));
    EXPECT_EQ(check.value("stt").toString(), id);
    EXPECT_EQ(check.value("stt_pw").toString(), pw);
    // Exactly mode, ver, stt and stt_pw: a value that broke out of its place would add a key or
    // change one.
    EXPECT_EQ(check.size(), 4);
    // In the raw path & becomes %26, = becomes %3D and the space becomes %20, not a plus sign.
    EXPECT_TRUE(
        requests[0].value("path").toString().contains(QStringLiteral("&stt=a%26mode%3Ddl%20b&")));
    // The history request is built separately, so its ID needs the same encoding.
    const QJsonObject history = requests[1].value("params").toObject();
    EXPECT_EQ(history.value("mode").toString(), QStringLiteral("upload_history_load"));
    EXPECT_EQ(history.value("stt").toString(), id);
}

// Runs three checks in one window, without openWindow() between them, to see what carries over
// from one answer to the next.
TEST_F(AccountCheckTest, TheWindowKeepsItsStateAcrossLaterChecks)
{
    answer("N");
    w_->logic->checkAccount(QStringLiteral("abc"), QStringLiteral("pw"));
    ASSERT_TRUE(w_->logic->uploadUnlocked());
    // A later W or O never locks the upload again; O still takes the new ID.
    answer("W");
    w_->logic->checkAccount(QStringLiteral("def"), QStringLiteral("pw"));
    EXPECT_TRUE(w_->logic->uploadUnlocked());
    EXPECT_EQ(w_->logic->accountId(), QStringLiteral("abc"));
    answer("O");
    w_->logic->checkAccount(QStringLiteral("ghi"), QStringLiteral("pw"));
    EXPECT_TRUE(w_->logic->uploadUnlocked());
    EXPECT_EQ(w_->logic->accountId(), QStringLiteral("ghi"));
    // One entry per check: N stores "abc", W writes the current "abc" again instead of the typed
    // "def", and O stores "ghi".
    EXPECT_EQ(w_->settings.idsSet, (QStringList{"abc", "abc", "ghi"}));
}

// Needs no server or home folder, as only fieldsChanged() is called; hence a plain TEST with an
// empty path.
TEST(WebSettingFields, CheckButtonEnablesOnceBothFieldsHoldText)
{
    test::RecordingWebSettingView view;
    test::RecordingDialogs boxes;
    test::RecordingBrowser shell;
    test::FakeSettings settings;
    WebSettingLogic logic(view, boxes, shell, settings.access(), QString(), QStringLiteral("2.00"));
    struct Step {
        const char* id;
        const char* pw;
        bool enabledAfter;
    } steps[] = {
        {"guest", "", false}, {"", "x", false},
        {"guest", "x", true}, {"guest", "", true},  // emptying a field does not disable it again
        {"", "", true},
    };
    // All steps go to the same logic, so their order matters: the third enables the button, and
    // the last two expect it to stay enabled only because of that.
    for (const Step& s : steps) {
        logic.fieldsChanged(QString::fromUtf8(s.id), QString::fromUtf8(s.pw));
        EXPECT_EQ(view.checkEnabled, s.enabledAfter) << s.id << "/" << s.pw;
    }
}

}  // namespace

// An address under .invalid, a top-level domain reserved never to resolve, counts as not
// configured. The user gets an information box instead of the network error, and no history is
// requested either.
TEST_F(AccountCheckTest, AServiceThatIsNotSetUpIsAskedNothing)
{
    // Overwrites the file from SetUp(); the window is then opened again so that its logic works
    // with the new address.
    test::writeServiceIni(home_, QStringLiteral("https://vemo-service.invalid"));
    openWindow();
    // The local server would accept the account, so a request that reached it by mistake would
    // show in the log and in the unlocked state.
    answer("N");
    w_->logic->checkAccount(QStringLiteral("abc"), QStringLiteral("pw"));
    ASSERT_EQ(w_->boxes.boxes.size(), 1);
    EXPECT_EQ(w_->boxes.boxes[0].text, QString::fromUtf16(kServiceNotSetUpText));
    EXPECT_EQ(w_->boxes.boxes[0].icon, MessageIcon::Information);
    EXPECT_TRUE(server_->requests().isEmpty());
    EXPECT_FALSE(w_->logic->uploadUnlocked());
    EXPECT_TRUE(w_->view.checkEnabled);
    EXPECT_EQ(w_->view.checkCaption, QStringLiteral("認証"));
    // The early way out must also end the busy state, as a completed check does.
    EXPECT_FALSE(w_->logic->busy());
}
