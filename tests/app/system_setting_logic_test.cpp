// The settings dialog's rules without the dialog: the screen list and what closing writes.
#include <gtest/gtest.h>

#include <QFile>

#include "app/SettingsStore.h"
#include "app/SystemSettingLogic.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

using namespace vemo::app;
using vemo::test::TempHome;

namespace {

struct LastShown : SystemSettingView {
    SystemSettingState state;
    QStringList screens;  // "caption|kept"
    int chosen = -1;
    void showChoices(const SystemSettingState& s) override { state = s; }
    void showScreens(const QList<ScreenChoice>& choices, int at) override
    {
        screens.clear();
        for (const ScreenChoice& c : choices)
            screens << c.caption + u'|' + c.kept;
        chosen = at;
    }
};

}  // namespace

// A screen without a name is shown as 画面N and kept by its number, as is a name two screens
// share; a screen named in the file that is not connected stays chosen, marked as such.
TEST(SystemSettingLogic, ListsTheScreensAndKeepsAStoredOneThatIsNotConnected)
{
    TempHome home;
    home.write("system/player.ini", "[show]\r\nscreen=HDMI-9\r\n");
    SettingsStore store = SettingsStore::defaults(home.path());
    store.replaceAll({"id", "1", "abc", "1", "2", "/x"});
    LastShown view;
    vemo::test::RecordingDialogs dialogs;
    SystemSettingLogic logic(view, store, dialogs, home.path());
    logic.open({{"", QRect(0, 0, 1024, 768)},
                {"DP-1", QRect(1024, 0, 1920, 1080)},
                {"TWIN", QRect(0, 0, 800, 600)},
                {"TWIN", QRect(800, 0, 800, 600)}});
    EXPECT_EQ(view.screens, (QStringList{"自動（標準）|", "画面1 (1024×768)|1", "DP-1 (1920×1080)|DP-1",
                                         "TWIN (800×600)|3", "TWIN (800×600)|4", "HDMI-9（未接続）|HDMI-9"}));
    EXPECT_EQ(view.chosen, 5);
    EXPECT_EQ(logic.showScreen(), "HDMI-9");
    // Entries that are neither 0 nor 1 select option 0.
    EXPECT_EQ(view.state.toEntries(), (QStringList{"id", "1", "0", "1", "0", "/x"}));

    // Closing unchanged writes the store's six values and leaves player.ini alone.
    logic.close();
    EXPECT_EQ(store.entries(), (QStringList{"id", "1", "0", "1", "0", "/x"}));
    EXPECT_EQ(home.read("system/player.ini"), QByteArray("[show]\r\nscreen=HDMI-9\r\n"));

    logic.choose(&SystemSettingState::comment, 1);
    logic.setOnlineFolder("");
    logic.chooseScreen(2);
    logic.close();
    EXPECT_EQ(store.entries(), (QStringList{"id", "1", "1", "1", "0", ""}));
    EXPECT_EQ(home.read("system/player.ini"), QByteArray("[show]\r\nscreen=DP-1\r\n"));
    EXPECT_TRUE(dialogs.boxes.isEmpty());
}

TEST(SystemSettingLogic, AScreenThatCannotBeSavedIsReported)
{
    TempHome home;
    home.mkdir("system/player.ini");  // no file can be written there
    SettingsStore store = SettingsStore::defaults(home.path());
    LastShown view;
    vemo::test::RecordingDialogs dialogs;
    SystemSettingLogic logic(view, store, dialogs, home.path());
    logic.open({{"DP-1", QRect(0, 0, 1920, 1080)}});
    EXPECT_EQ(view.chosen, 0);
    logic.close();  // 自動 as read: nothing to write
    EXPECT_TRUE(dialogs.boxes.isEmpty());

    logic.chooseScreen(1);
    logic.close();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("表示画面の設定を保存できません\n")));
    EXPECT_EQ(dialogs.boxes[0].title, QStringLiteral("エラー"));
}
