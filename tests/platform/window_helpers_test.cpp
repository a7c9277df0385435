/*
 * Checks the helpers that build windows from designs measured in twips, 15 to a pixel at normal
 * scale. Lengths are rounded to the nearest whole unit, fonts carry a list of families to try in
 * order, and place joins the two steps of naming a control and giving it its pixel geometry.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QWidget>

#include "platform/ui/Fonts.h"
#include "platform/ui/Twips.h"
#include "platform/ui/WidgetNames.h"

using namespace vemo::platform;

TEST(WindowHelpers, TwipsConvertToTheNearestPixel)
{
    EXPECT_EQ(twipsToPixels(6090), 406);
    EXPECT_EQ(twipsToPixels(15), 1);
    EXPECT_EQ(twipsToPixels(7), 0);   // 0.47 px
    EXPECT_EQ(twipsToPixels(8), 1);   // 0.53 px
    EXPECT_EQ(twipsToPixels(-8), -1);
    EXPECT_EQ(twipsRect(120, 0, 5895, 3375), QRect(8, 0, 393, 225));
    EXPECT_EQ(twipsSize(8535, 3330), QSize(569, 222));
    EXPECT_EQ(pixelsToTwips(406), 6090);

    // A design drawn larger or smaller: positions out to the screen, lengths back to design twips.
    EXPECT_EQ(scaledTwipsToPixels(240, 2.8125), 45);
    EXPECT_EQ(scaledTwipsToPixels(-360, 0.9375), -23);  // -22.5 rounds away from zero
    EXPECT_EQ(scaledTwipsToPixels(240, 1.0), twipsToPixels(240));
    // The way back divides by the scale: 3840 times 15 is 57600, and over 2.8125 that is 20480.
    EXPECT_EQ(pixelsToScaledTwips(3840, 2.8125), 20480);
    EXPECT_EQ(pixelsToScaledTwips(10.5, 1.0), 158);  // 157.5
}

TEST(WindowHelpers, JapaneseFontsAskForTheWindowsFontThenTheFallback)
{
    struct Case {
        QFont font;
        // The order is the order of preference. A font known under a Japanese name is also asked
        // for by its English one, while an unknown name gets only the fallback after it.
        QStringList families;
    };
    const Case cases[] = {
        {japaneseFont(kFontMeiryo, 9), {"メイリオ", "Meiryo", "Noto Sans CJK JP"}},
        {japaneseFont(kFontMsGothic, 8.25), {"ＭＳ ゴシック", "MS Gothic", "Noto Sans CJK JP"}},
        {japaneseFont(kFontMsPGothic), {"ＭＳ Ｐゴシック", "MS PGothic", "Noto Sans CJK JP"}},
        {japaneseFont(QStringLiteral("Other")), {"Other", "Noto Sans CJK JP"}},
        {fixedPitchJapaneseFont(12), {"ＭＳ ゴシック", "MS Gothic", "Noto Sans Mono CJK JP", "Noto Sans CJK JP"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.font.families(), c.families);

    EXPECT_DOUBLE_EQ(japaneseFont(kFontMeiryo, 9).pointSizeF(), 9);
    EXPECT_DOUBLE_EQ(japaneseFont(kFontMsGothic, 8.25).pointSizeF(), 8.25);
    // Without a size the font keeps the application's default.
    EXPECT_DOUBLE_EQ(japaneseFont(kFontMsPGothic).pointSizeF(), QFont().pointSizeF());
    const QFont fixed = fixedPitchJapaneseFont(12);
    // This size is in pixels, whereas japaneseFont takes points.
    EXPECT_EQ(fixed.pixelSize(), 12);
    EXPECT_EQ(fixed.styleHint(), QFont::Monospace);
}

TEST(WindowHelpers, PlaceNamesTheControlAndSetsItsGeometryInTwips)
{
    QWidget window;
    QLabel* label = place(new QLabel(&window), "lbl_info", 120, 480, 5655, 2475);
    EXPECT_EQ(label->objectName(), QStringLiteral("lbl_info"));
    EXPECT_EQ(label->geometry(), QRect(8, 32, 377, 165));
    // The name is what code looks controls up by. The lookup succeeds because the label was made
    // as a child of the window, and place hands back the same pointer.
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("lbl_info")), label);
    EXPECT_EQ(named(new QWidget(&window), "frame_info")->objectName(), QStringLiteral("frame_info"));
}
