// The marquee bar's window frm_run_top on the offscreen platform.
#include <QApplication>
#include <QFontInfo>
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

}  // namespace
