// The web settings window and the update check's binding to a main window, on Qt's offscreen
// platform, against a real web server on 127.0.0.1.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "platform/ui/Twips.h"
#include "support/TestSupport.h"
#include "web/TestServers.h"
#include "web/WebRecorders.h"
#include "web/ui/UpdateCheckBinding.h"
#include "web/ui/frm_websetting.h"

using namespace vemo;
using namespace vemo::web;

namespace {

// The tests work on real widgets, while dialogs and the browser are recorders, so no message box
// can block a test and no browser is opened.
class WebWindowTest : public test::ServiceServerSuite {
protected:
    void SetUp() override
    {
        ASSERT_NE(server_->port(), 0) << "the test web server did not start";
        server_->clearRequests();
        server_->reply(QStringLiteral("online_id_check"), "N");
        // The history has a Windows line end and HTML tags on purpose: the label must show the
        // tags as text.
        server_->reply(QStringLiteral("upload_history_load"),
                       QStringLiteral("2024/05/01 120曲\r\n<b>2024/04/01</b> 100曲").toUtf8());
        home_.mkdir(QStringLiteral("system"));
        // The last argument is the retry interval of the update check in milliseconds.
        test::writeServiceIni(home_, server_->base(), 21, QStringLiteral("ftp-secret"), 20);
        settings_.entries[0] = QStringLiteral("stored");
        // The settings and service.ini come first, because the window already shows the stored ID
        // when it has been built.
        window_ = std::make_unique<frm_websetting>(
            settings_.access(), home_.path(), QStringLiteral("2.00"), nullptr, &boxes_, &shell_);
    }

    test::TempHome home_;
    test::FakeSettings settings_;
    test::RecordingDialogs boxes_;
    test::RecordingBrowser shell_;
    // Declared last and so destroyed first, since the window holds pointers to the recorders
    // above.
    std::unique_ptr<frm_websetting> window_;
};

TEST_F(WebWindowTest, LayoutAndInitialState)
{
    frm_websetting& w = *window_;
    EXPECT_EQ(w.windowTitle(), QStringLiteral(" WebSetting"));
    EXPECT_EQ(w.size(), platform::twipsRect(0, 0, 8535, 3330).size());
    // Positions are in twips and relative to the parent widget, so lbl_dim has a left of 120
    // although its frame starts at 4200.
    struct Control {
        QWidget* widget;
        QString text;
        int left, top, width, height;
        bool enabled;
    } controls[] = {
        {w.frame_onlineid, w.frame_onlineid->title(), 120, 120, 3855, 1335, true},
        {w.Label1[0], w.Label1[0]->text(), 120, 360, 495, 375, true},
        {w.txt_onlineid, w.txt_onlineid->text(), 720, 360, 1815, 375, true},
        {w.Label1[1], w.Label1[1]->text(), 120, 840, 495, 375, true},
        {w.txt_onlinepw, w.txt_onlinepw->text(), 720, 840, 1815, 375, true},
        {w.cmd_onlineid, w.cmd_onlineid->text(), 2640, 360, 1095, 855, false},
        {w.frame_upload, w.frame_upload->title(), 120, 1560, 3855, 1695, false},
        {w.cmd_upload, w.cmd_upload->text(), 120, 360, 3615, 495, false},
        {w.lbl_upload, w.lbl_upload->text(), 120, 840, 3615, 735, false},
        {w.frame_dim, w.frame_dim->title(), 4200, 120, 3855, 3135, true},
        {w.lbl_dim, w.lbl_dim->text(), 120, 360, 3615, 1455, true},
    };
    // The texts are matched to the controls by index, so both lists must keep the same order and
    // length.
    const QStringList texts = {"オンラインID",
                               "ID:",
                               "stored",
                               "PW:",
                               "",
                               "認証",
                               "楽曲DBアップロード",
                               "認証後アップロードできます",
                               "アップロード履歴はありません",
                               "定義データ各種DL",
                               "ウェブ予約をおこなう"};
    for (int i = 0; i < int(std::size(controls)); ++i) {
        const Control& c = controls[i];
        SCOPED_TRACE(c.widget->objectName().toStdString());
        EXPECT_EQ(c.text, texts[i]);
        EXPECT_EQ(c.widget->geometry(), platform::twipsRect(c.left, c.top, c.width, c.height));
        // A widget in a disabled frame reports itself as disabled, which matters for cmd_upload
        // and lbl_upload inside frame_upload.
        EXPECT_EQ(c.widget->isEnabled(), c.enabled);
    }
    EXPECT_EQ(w.txt_onlinepw->echoMode(), QLineEdit::Password);
    // The font object returns the family that was asked for, so the check also works on a machine
    // without these fonts.
    EXPECT_EQ(w.txt_onlineid->font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(w.lbl_upload->font().families().value(0), QStringLiteral("メイリオ"));
}

TEST_F(WebWindowTest, TypingEnablesTheCheckAndThePasswordStaysMasked)
{
    frm_websetting& w = *window_;
    // The window is shown first so that its widgets receive the key events as they would in use.
    w.show();
    QTest::keyClicks(w.txt_onlinepw, QStringLiteral("pw12"));
    EXPECT_TRUE(w.cmd_onlineid->isEnabled());
    EXPECT_NE(w.txt_onlinepw->displayText(), QStringLiteral("pw12"));
    EXPECT_EQ(w.txt_onlinepw->displayText().size(), 4);  // one mask character per character
    w.txt_onlinepw->clear();
    EXPECT_TRUE(w.cmd_onlineid->isEnabled()) << "emptying a field does not disable the button";
}

TEST_F(WebWindowTest, EnterInThePasswordFieldChecksEvenWithTheButtonDisabled)
{
    frm_websetting& w = *window_;
    w.show();
    ASSERT_FALSE(w.cmd_onlineid->isEnabled());
    // The Return key has its own way to the check and does not go through the button, which would
    // ignore a click while it is disabled.
    QTest::keyClick(w.txt_onlinepw, Qt::Key_Return);
    // There is no wait here, so the whole check has to be finished when the key press returns. The
    // check is fatal because the next line reads the first request.
    ASSERT_EQ(server_->modes().value(0), QStringLiteral("online_id_check"));
    const QJsonObject check = server_->requests()[0].value("params").toObject();
    EXPECT_EQ(check.value("stt").toString(), QStringLiteral("stored"));
    EXPECT_EQ(check.value("stt_pw").toString(), QString());
    EXPECT_EQ(boxes_.texts(),
              QStringList{QStringLiteral("[stored]のアカウントは、一般と確認が取れました ")});
    EXPECT_TRUE(w.frame_upload->isEnabled());
    EXPECT_TRUE(w.cmd_upload->isEnabled());
    EXPECT_EQ(w.cmd_upload->text(), QStringLiteral("アップロード"));
    EXPECT_EQ(w.cmd_onlineid->text(), QStringLiteral("認証"));
    EXPECT_TRUE(w.cmd_onlineid->isEnabled());
    // The carriage return of the server's text is gone, while the tags stay in place as plain
    // characters.
    EXPECT_EQ(w.lbl_upload->text(), QStringLiteral("2024/05/01 120曲\n<b>2024/04/01</b> 100曲"));
    EXPECT_EQ(w.lbl_upload->textFormat(), Qt::PlainText);
    EXPECT_EQ(settings_.idsSet, QStringList{QStringLiteral("stored")});
}

TEST_F(WebWindowTest, ClosingOnlyHidesTheWindowAndKeepsItsState)
{
    frm_websetting& w = *window_;
    w.show();
    w.txt_onlineid->setText(QStringLiteral("abc"));
    // Setting the texts must enable the button just as typing does, or the mouse click below would
    // have no effect.
    w.txt_onlinepw->setText(QStringLiteral("pw"));
    QTest::mouseClick(w.cmd_onlineid, Qt::LeftButton);
    ASSERT_TRUE(w.cmd_upload->isEnabled());

    w.close();
    // The object lives on after close(), so its child widgets and the logic can still be used when
    // it is shown again.
    EXPECT_TRUE(w.isHidden());
    w.show();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.cmd_upload->isEnabled());
    EXPECT_EQ(w.cmd_upload->text(), QStringLiteral("アップロード"));
    EXPECT_TRUE(w.lbl_upload->text().startsWith(QStringLiteral("2024/05/01")));
    EXPECT_EQ(w.logic().accountId(), QStringLiteral("abc"));
    EXPECT_EQ(w.txt_onlineid->text(), QStringLiteral("abc"));
}

TEST_F(WebWindowTest, TheGuestAnswerOpensTheRegistrationPageOnYes)
{
    server_->reply(QStringLiteral("online_id_check"), "G");
    // The answer "G" leads to a question, and yes opens the registration address from service.ini.
    boxes_.yesNoAnswers = {true};
    window_->txt_onlineid->setText(QStringLiteral("guest"));
    window_->txt_onlinepw->setText(QStringLiteral("x"));
    QTest::mouseClick(window_->cmd_onlineid, Qt::LeftButton);
    EXPECT_EQ(shell_.opened, QStringList{server_->base() + QStringLiteral("/vemo/")});
    // The check is the only request: a guest gets no upload history.
    EXPECT_EQ(server_->modes(), QStringList{QStringLiteral("online_id_check")});
}

TEST_F(WebWindowTest, UpdateCheckOnARealTimerRetriesAtTheConfiguredIntervalThenGivesUp)
{
    // Nobody listens on this port, so each attempt fails at once, and the interval of 20 ms keeps
    // the five retries short.
    test::writeServiceIni(
        home_, QStringLiteral("http://127.0.0.1:%1").arg(test::freeLoopbackPort()), 21, {}, 20);
    QTimer tmr_act;
    tmr_act.setSingleShot(true);
    tmr_act.setInterval(1);
    QLabel lbl_info(QStringLiteral("ネットワークに接続しています..."));
    QString tag = QStringLiteral("0");
    // The binding works on the timer and the label and writes through the captured tag, so these
    // three are declared before it and outlive it.
    UpdateCheckBinding binding(
        tmr_act, lbl_info, [&](const QString& t) { tag = t; }, home_.path(), QStringLiteral("2.00"),
        [] { return QStringLiteral("guest"); }, nullptr, &shell_);
    QStringList seen;
    // Qt calls the slots of a signal in the order they were connected. Moved above the binding,
    // this one would record the label as it was before each attempt.
    QObject::connect(&tmr_act, &QTimer::timeout, [&] { seen.append(lbl_info.text()); });
    tmr_act.start();
    ASSERT_TRUE(test::waitFor([&] { return binding.check().actTag() == QStringLiteral("6"); }, 10000));
    EXPECT_EQ(lbl_info.text(), QStringLiteral("ネットワーク接続に失敗しました"));
    EXPECT_FALSE(tmr_act.isActive());
    // The timer started with 1 ms, so 20 shows that the check took over the configured interval.
    EXPECT_EQ(tmr_act.interval(), 20);
    // What each attempt left on the panel (this slot runs after the check's): (1回目) to
    // (5回目), then the final text.
    ASSERT_EQ(seen.size(), 6);
    // The text promises a retry after one minute although the interval is 20 ms: the wording is
    // fixed and only the attempt number changes.
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(
            seen[n - 1],
            QStringLiteral("ネットワーク接続に失敗しました\n1分後にリトライします(%1回目)").arg(n));
    EXPECT_EQ(seen[5], QStringLiteral("ネットワーク接続に失敗しました"));
    // A seventh attempt would come one interval after the sixth: none comes within three.
    EXPECT_FALSE(test::waitFor([&] { return seen.size() > 6; }, 3 * tmr_act.interval()))
        << "no attempt after the sixth";
    // The tag stays "0" because no announcement arrived; the next test shows it turn to "1" when
    // one does.
    EXPECT_EQ(tag, QStringLiteral("0"));
}

TEST_F(WebWindowTest, UpdateCheckAnnouncementOnTheLabelAndTheClick)
{
    // The first line of the reply is a status number, and the text to show starts on the second.
    server_->reply(QStringLiteral("info"), "201\r\n<i>Hello</i>");
    QTimer tmr_act;
    tmr_act.setSingleShot(true);
    tmr_act.setInterval(1);
    QLabel lbl_info;
    QString tag = QStringLiteral("0");
    UpdateCheckBinding binding(
        tmr_act, lbl_info, [&](const QString& t) { tag = t; }, home_.path(), QStringLiteral("2.00"),
        [] { return QStringLiteral("first"); }, nullptr, &shell_);
    tmr_act.start();
    ASSERT_TRUE(test::waitFor([&] { return tag == QStringLiteral("1"); }, 10000));
    // Only the end is compared: a row of 50 dashes, a line break and the server's text with its
    // tags unchanged.
    EXPECT_TRUE(lbl_info.text().endsWith(QString(50, u'-') + QStringLiteral("\n<i>Hello</i>")));
    EXPECT_EQ(lbl_info.textFormat(), Qt::PlainText);
    EXPECT_FALSE(tmr_act.isActive());
    // QLabel has no click signal of its own, so the test calls the handler directly. The version
    // and the ID in the opened address are the ones given to the binding above.
    binding.onInfoClicked();
    EXPECT_EQ(
        shell_.opened,
        QStringList{server_->base() + QStringLiteral("/vemo/main.cgi?mode=dl&ver=2.00&stt=first")});
}

}  // namespace
