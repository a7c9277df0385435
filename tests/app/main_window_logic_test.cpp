// The main window's rules without the window: what the start-up and the menu items push to the
// view, and in which order against the message boxes and the desktop's services.
#include <gtest/gtest.h>

#include <QFile>

#include "app/MainWindowLogic.h"
#include "app/Shell.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

using namespace vemo::app;
using vemo::test::RecordingDialogs;
using vemo::test::TempHome;

namespace {

// View, desktop and message boxes writing into one log, so their order shows.
struct Recorder : MainWindowView, Shell {
    QStringList log;
    RecordingDialogs dialogs;
    Recorder()
    {
        dialogs.onBox = [this](const RecordingDialogs::Box& box) { log << "box:" + box.text; };
    }

    void showSplash() override { log << "splash"; }
    void closeSplash() override { log << "closeSplash"; }
    void showTitle(const QString& title) override { log << "title:" + title; }
    void showHomeFolder(const QString& line) override { log << "home:" + line; }
    void showWindow() override { log << "window"; }
    void enableMenuItem(MenuAction item, bool enabled) override
    {
        log << QStringLiteral("item%1:%2").arg(int(item)).arg(enabled ? "on" : "off");
    }

    QStringList fontFamilies() override { return {"メイリオ", "Noto Sans CJK JP"}; }
    bool openUrl(const QUrl& url) override
    {
        log << "open:" + url.fileName();
        return true;
    }
    void exitProgram(int code) override { log << QStringLiteral("exit:%1").arg(code); }
    double random() override { return 0.5; }
};

}  // namespace

// The caption and the folder line come before the checks; the window appears only when they
// pass, and a failed check closes the splash before its message.
TEST(MainWindowLogic, StartUpShowsTheWindowOnlyAfterTheChecksPass)
{
    const QStringList before{"splash", "title:vemo =べも= (Ver 2.00)", "home:フォルダ：/here"};
    {
        TempHome home;  // no advertisement
        Recorder r;
        MainWindowLogic logic(r, r, r.dialogs);
        EXPECT_FALSE(logic.start(home.path(), "フォルダ：/here"));
        EXPECT_EQ(r.log, before + QStringList({"closeSplash", "box:エラーコード：ER-04\n広告動画不正ErrPropaty[100]"}));
    }
    {
        TempHome home;
        home.mkdir("system");
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEMO_SHIPPED_ADVERTISEMENT), home.path("system/default.mp4")));
        home.write("system/setting.ini", "2.00\r\nmy-id\r\n0\r\n0\r\n0\r\n0\r\n/w\r\n");
        Recorder r;
        MainWindowLogic logic(r, r, r.dialogs);
        EXPECT_TRUE(logic.start(home.path(), "フォルダ：/here"));
        EXPECT_EQ(r.log, before + QStringList({"window"}));
        EXPECT_EQ(logic.startupOnlineId(), "my-id");
    }
}

// An item is enabled once it has an opener; a run item disables both run items before its
// opener runs and opens nothing more until the show gives them back. An opener may replace
// openers, its own included, while it runs.
TEST(MainWindowLogic, MenuItemsRunTheirOpenersAndTheShowStartsOnce)
{
    Recorder r;
    MainWindowLogic logic(r, r, r.dialogs);
    QStringList opened;
    logic.runMenu(MenuAction::WebPage);  // no opener yet
    logic.setOpener(MenuAction::WebPage, [&] { opened << "page"; });
    logic.setOpener(MenuAction::DefaultRun, [&] {
        opened << "run";
        logic.setOpener(MenuAction::DefaultRun, [&] { opened << "run again"; });
    });
    EXPECT_EQ(r.log, (QStringList{"item5:on", "item0:on"}));
    EXPECT_FALSE(logic.menuItemEnabled(MenuAction::DebugRun));

    r.log.clear();
    logic.runMenu(MenuAction::DefaultRun);
    logic.runMenu(MenuAction::DefaultRun);  // the show is running
    logic.runMenu(MenuAction::WebPage);
    logic.runMenu(MenuAction::WebPage);
    EXPECT_EQ(opened, (QStringList{"run", "page", "page"}));
    // Both run items go off before the opener, which registers its successor while they are off.
    EXPECT_EQ(r.log, (QStringList{"item0:off", "item1:off", "item0:off"}));

    r.log.clear();
    logic.setRunItemsEnabled(true);  // the show ended
    EXPECT_EQ(r.log, (QStringList{"item0:on", "item1:off"}));
    logic.runMenu(MenuAction::DefaultRun);
    EXPECT_EQ(opened.last(), "run again");
}

// Closing saves the settings, then ends the program; a failed save is said first. "終了(&Q)"
// ends without writing. Help opens the installed page when the folder has none.
TEST(MainWindowLogic, EndingTheProgramAndTheHelpPage)
{
    TempHome home;
    TempHome program;
    Recorder r;
    MainWindowLogic logic(r, r, r.dialogs);
    logic.quitWithoutSaving();
    EXPECT_EQ(r.log, QStringList{"exit:0"});
    EXPECT_FALSE(home.exists("system/setting.ini"));

    r.log.clear();
    home.mkdir("system");
    logic.close(home.path());
    EXPECT_EQ(r.log, QStringList{"exit:0"});
    EXPECT_TRUE(home.exists("system/setting.ini"));

    r.log.clear();
    home.write("plain-file", "x");  // no folder can be made under a file
    logic.close(home.path("plain-file"));
    ASSERT_EQ(r.log.size(), 2);
    EXPECT_TRUE(r.log[0].startsWith("box:設定ファイルを保存できませんでした。\n"));
    EXPECT_EQ(r.log[1], "exit:0");

    r.log.clear();
    logic.openHelp(home.path(), program.path());
    EXPECT_EQ(r.log.size(), 1);
    EXPECT_TRUE(r.log.value(0).startsWith("box:ヘルプを開けませんでした: "));
    program.write("help/readme.html", "<html></html>");
    r.log.clear();
    logic.openHelp(home.path(), program.path());
    EXPECT_EQ(r.log, QStringList{"open:readme.html"});
}
