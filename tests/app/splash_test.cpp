/*
 * Tests which tip index the splash screen derives from a number r, at and just beside each
 * boundary, and the exact texts shown.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <cmath>

#include "app/Splash.h"

using namespace vemo::app;

TEST(SplashTip, IndexIsTheIntegerPartOfFourRPlusAHalfAtEveryBoundary)
{
    // Steps to the next double towards zero. Just below 0.125 the plain double sum 4r + 0.5 rounds
    // up to exactly 1, yet the index expected is 0.
    const auto below = [](double x) { return std::nextafter(x, 0.0); };
    const struct {
        double r;
        int index;
    } cases[] = {
        {0.0, 0},           {below(0.125), 0}, {0.125, 1}, {below(0.375), 1}, {0.375, 2},
        {0.5, 2},           {below(0.625), 2}, {0.625, 3}, {below(0.875), 3}, {0.875, 4},
        {below(1.0), 4},    {1.0, 4},          {-0.5, 0},  {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tipIndex(c.r), c.index) << "r = " << c.r;
}

TEST(SplashTip, TextsAreTheTableEntries)
{
    EXPECT_EQ(tipsText(0), QStringLiteral("★T i p s★\n[　]で括ると曲番号を固定できます"));
    EXPECT_EQ(tipsText(4), QStringLiteral("★T i p s★\n次verではコメントが使えるようになる！？"));
    EXPECT_EQ(tip(3), QStringLiteral("フォルダ名順に接頭2文字が付与されます"));
    // One past 4, the largest index expected above, gives an empty text.
    EXPECT_TRUE(tip(5).isEmpty());
    const QStringList info = appInfoText().split('\n');
    ASSERT_EQ(info.size(), 4);
    EXPECT_EQ(info[0], "* vemo *");
    EXPECT_EQ(info[1], "");
    EXPECT_EQ(info[2], "System Ver2.00");
    EXPECT_FALSE(info[3].isEmpty());
}
