// The screen the show goes to, and the scale of its texts there.
#include <gtest/gtest.h>

#include "show/ShowScreen.h"

using namespace vemo::show;

namespace {

// The screens lie side by side on one desktop, so each x offset is the sum of the widths to its
// left: 1366, then 1366 + 1920 = 3286.
const ScreenDescription kLaptop{QStringLiteral("eDP-1"), QRect(0, 0, 1366, 768)};
const ScreenDescription kProjector{QStringLiteral("HDMI-1"), QRect(1366, 0, 1920, 1080)};
const ScreenDescription kMonitor{QStringLiteral("DP-2"), QRect(3286, 0, 3840, 2160)};

TEST(ShowScreen, TheChoiceFollowsTheSettingAndTheOperatorsScreen)
{
    // Both indexes count from 0, and -1 means no screen or an unknown main window. A number in the
    // setting counts from 1, so "3" expects index 2.
    struct Case {
        const char* what;
        QList<ScreenDescription> screens;
        int operatorIndex;
        const char* setting;
        int index;
        bool missing;
        bool own;
    };
    const QList<ScreenDescription> two{kLaptop, kProjector};
    const QList<ScreenDescription> three{kLaptop, kProjector, kMonitor};
    // A setting that matches nothing still expects the automatic choice, with missing set: "3" on
    // two screens with the operator on 0 gives index 1. Blank, "auto" and 自動, even padded with
    // spaces, do not count as missing.
    const Case cases[] = {
        {"no screen at all", {}, -1, "", -1, false, false},
        {"one screen: the only one", {kLaptop}, 0, "", 0, false, false},
        {"one screen, main window unknown", {kLaptop}, -1, "自動", 0, false, false},
        {"two: the one without the main window", two, 0, "", 1, false, true},
        {"two, main window on the second", two, 1, "", 0, false, true},
        {"two, main window unknown: not the first", two, -1, "auto", 1, false, true},
        {"three: the first without the main window", three, 1, " 自動 ", 0, false, true},
        {"by name", three, 0, "DP-2", 2, false, true},
        {"by name, also the operator's own screen", two, 0, "eDP-1", 0, false, false},
        {"by number, counting from 1", three, 0, "3", 2, false, true},
        {"a name is not compared without case", two, 0, "hdmi-1", 1, true, true},
        {"a number past the last screen", two, 0, "3", 1, true, true},
        {"number 0", two, 0, "0", 1, true, true},
        {"a name not connected, one screen", {kLaptop}, 0, "HDMI-1", 0, true, false},
        {"a name not connected, no screen", {}, -1, "HDMI-1", -1, true, false},
    };
    for (const Case& c : cases) {
        // The settings are char literals with Japanese in them, so they are decoded as UTF-8
        // before the call.
        const ShowScreenChoice choice = chooseShowScreen(c.screens, c.operatorIndex, QString::fromUtf8(c.setting));
        EXPECT_EQ(choice.index, c.index) << c.what;
        EXPECT_EQ(choice.settingMissing, c.missing) << c.what;
        EXPECT_EQ(choice.ownScreen, c.own) << c.what;
    }
}

TEST(ShowScreen, TextsTakeTheShareOfTheScreenTheyHaveAt1024x768)
{
    struct Case {
        QSize screen;
        double scale;
    };
    // The expected scale is height / 768 whatever the width: 720 / 768 = 0.9375. 100x100 would
    // give about 0.13 but is held at 0.5, and an empty size gives 1.0.
    const Case cases[] = {
        {{1024, 768}, 1.0},    {{1280, 720}, 0.9375}, {{1920, 1080}, 1.40625}, {{3840, 2160}, 2.8125},
        {{2560, 1600}, 1600 / 768.0},   {{1366, 768}, 1.0},    {{800, 600}, 600 / 768.0}, {{100, 100}, 0.5},
        {{0, 0}, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(showScale(c.screen), c.scale) << c.screen.width() << "x" << c.screen.height();
}

TEST(ShowScreen, TheBarNamesTheScreen)
{
    EXPECT_EQ(screenCaption(kProjector), QStringLiteral("HDMI-1 (1920×1080)"));
    EXPECT_EQ(screenMovedText(kProjector), QStringLiteral("表示画面 ＞ HDMI-1 (1920×1080)"));
    // The padded name is expected trimmed inside the brackets, followed by the screen used
    // instead.
    EXPECT_EQ(screenMissingText(QStringLiteral(" DP-9 "), kProjector),
              QStringLiteral("設定の画面「DP-9」がありません ＞ 自動: HDMI-1 (1920×1080)"));
}

}  // namespace
