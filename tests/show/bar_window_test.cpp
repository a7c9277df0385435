// The marquee bar's window frm_run_top on the offscreen platform.
#include <QApplication>
#include <QFontInfo>
#include <QImage>
#include <QPixmap>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <gtest/gtest.h>

#include "show/ui/frm_run_top.h"

using vemo::show::frm_run_top;

namespace {

TEST(FrmRunTop, IsABorderlessBlackTopmostStripThatNeverTakesTheFocus)
{
    frm_run_top top;
    const Qt::WindowFlags flags = top.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(top.testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_EQ(top.palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(top.size(), QSize(400, 54));  // 6000 x 810 twips

    QLabel* label = top.lbl_str();
    EXPECT_EQ(label->text(), QStringLiteral("べもあくてぃーぶ！"));
    // Left 240 twips; Top 120 twips, or higher where the font's full height would not fit below.
    EXPECT_EQ(label->x(), 16);
    EXPECT_EQ(label->y(), top.labelTopPixels());
    EXPECT_GE(label->y(), 0);
    EXPECT_LE(label->y(), 8);
    EXPECT_LE(label->y() + QFontMetrics(label->font()).height(), 54);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_TRUE(label->font().bold());
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 27.75);
    const QString family = QFontInfo(label->font()).family();
    EXPECT_TRUE(family == QStringLiteral("Meiryo") || family == QStringLiteral("メイリオ") ||
                family == QStringLiteral("Noto Sans CJK JP"))
        << family.toStdString();
}

TEST(FrmRunTop, MeasuresTheLabelInTwips)
{
    frm_run_top top;
    top.placeAcross(QRect(0, 0, 1920, 1080));
    EXPECT_EQ(top.geometry(), QRect(0, 0, 1920, 54));
    EXPECT_EQ(top.barWidth(), 1920 * 15);

    top.setLabelText(QString());
    EXPECT_EQ(top.labelWidth(), 0);
    const QString text = QStringLiteral("受付(01) ＞ 12-3456 テスト曲");
    top.setLabelText(text);
    const double pixels = QFontMetricsF(top.lbl_str()->font()).horizontalAdvance(text);
    EXPECT_NEAR(top.labelWidth(), pixels * 15, 1);
    EXPECT_GT(top.labelWidth(), 0);
    // The label is sized to its text.
    EXPECT_NEAR(top.lbl_str()->width() * 15, top.labelWidth(), 2 * 15);
}

TEST(FrmRunTop, DrawsWhatTheRulesSay)
{
    frm_run_top top;  // 400 pixels wide: a long text must scroll
    auto& bar = top.bar();
    const QString text = QStringLiteral("再生 ＞ 12-3456 とても長い曲の題名がここに入ります・その二");
    bar.ShowBarMessage(text, 65535);  // yellow
    EXPECT_TRUE(top.isVisible());
    EXPECT_EQ(top.lbl_str()->text(), text);
    EXPECT_EQ(top.lbl_str()->palette().color(QPalette::WindowText), QColor(255, 255, 0));

    for (int tick = 0; tick < 16; ++tick)
        bar.onMarqueeTick();
    const int overhang = top.labelWidth() - top.barWidth();
    ASSERT_GT(overhang, 0);
    const int step = int(std::lround(overhang / 25.0));
    EXPECT_EQ(bar.marqueeStep(), step);
    EXPECT_EQ(top.lbl_str()->x(), int(std::lround((240 - 6 * step) / 15.0)));
    EXPECT_EQ(top.windowTitle(), QStringLiteral("%1 / 15").arg(step));

    bar.ShowBarNotice(QStringLiteral("ER-05"), 255);
    EXPECT_EQ(top.lbl_str()->x(), 16);
    EXPECT_EQ(top.lbl_str()->palette().color(QPalette::WindowText), QColor(255, 0, 0));

    bar.onQuitTick();
    EXPECT_FALSE(top.isVisible());
    EXPECT_EQ(top.lbl_str()->text(), QString());
}

// On a larger screen the bar is drawn larger; the rules still count in design twips, so a text
// scrolls in the same steps of its own width at every size.
TEST(FrmRunTop, ScalesWithTheScreenWhileTheRulesCountInDesignTwips)
{
    frm_run_top top;
    top.setScale(2.8125);  // 3840x2160
    top.placeAcross(QRect(0, 0, 3840, 2160));
    EXPECT_EQ(top.geometry(), QRect(0, 0, 3840, 152));  // 54 x 2.8125, rounded
    EXPECT_DOUBLE_EQ(top.lbl_str()->font().pointSizeF(), 27.75 * 2.8125);
    EXPECT_EQ(top.lbl_str()->x(), 45);  // 240 twips x 2.8125
    EXPECT_EQ(top.barWidth(), 20480);    // 3840 pixels are 1365.3 design pixels
    const QString text = QStringLiteral("受付(01) ＞ 12-3456 テスト曲");
    top.setLabelText(text);
    const double pixels = QFontMetricsF(top.lbl_str()->font()).horizontalAdvance(text);
    EXPECT_NEAR(top.labelWidth(), pixels * 15 / 2.8125, 1);

    // A scrolled label is placed at its design Left times the scale.
    top.setLabelLeft(240 - 600);
    EXPECT_EQ(top.lbl_str()->x(), int(std::lround(-360 * 2.8125 / 15)));
    // A new scale keeps the place the rules gave.
    top.setScale(0.9375);  // 1280x720
    top.placeAcross(QRect(0, 0, 1280, 720));
    EXPECT_EQ(top.height(), 51);
    EXPECT_EQ(top.lbl_str()->x(), int(std::lround(-360 * 0.9375 / 15)));
}

// The bar's own picture (the widget drawn into an image, in device pixels: twice the pixels per
// side where the screen's device pixel ratio is 2): at every scale the glyphs of a text with
// descenders are drawn whole inside the bar.
TEST(FrmRunTop, GlyphsStayWholeAtEveryScale)
{
    const QString text = QStringLiteral("gyp予約Q");
    for (const double scale : {0.9375, 1.0, 1.40625, 2.8125}) {
        SCOPED_TRACE(scale);
        frm_run_top top;
        top.setScale(scale);
        top.placeAcross(QRect(0, 0, int(1024 * scale), int(768 * scale)));
        top.bar().ShowBarNotice(text, 16777215);
        const QImage image = top.grab().toImage();
        const double ratio = image.devicePixelRatio();
        // The run registered with QT_SCALE_FACTOR=2 draws on a screen of device pixel ratio 2.
        EXPECT_DOUBLE_EQ(ratio, qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? 2.0 : 1.0);
        ASSERT_EQ(image.height(), int(std::lround(top.height() * ratio)));
        const QFontMetrics metrics(top.lbl_str()->font());
        const int left = int(top.lbl_str()->x() * ratio);
        const int right = int((top.lbl_str()->x() + metrics.horizontalAdvance(text) + 4) * ratio);
        const int baseline = int((top.lbl_str()->y() + metrics.ascent()) * ratio);
        int lowest = -1, highest = image.height(), count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = left; x < std::min(right, image.width()); ++x)
                if (qGray(image.pixel(x, y)) > 60) {
                    lowest = std::max(lowest, y);
                    highest = std::min(highest, y);
                    ++count;
                }
        ASSERT_GT(count, int(100 * scale * scale * ratio * ratio));
        EXPECT_GT(lowest, baseline + int(3 * scale * ratio)) << "the descenders are cut";
        EXPECT_LT(lowest, image.height() - 1) << "the descenders reach the bar's bottom row";
        EXPECT_GT(highest, 0) << "the glyphs reach the bar's top row";
    }
}

}  // namespace
