// The marquee bar's rules, driven by calling its timer handlers in the order time would.
#include <gtest/gtest.h>

#include "show/MarqueeBar.h"
#include "support/ShowStageFakes.h"

using vemo::show::Colour;
using vemo::show::MarqueeBar;
using vemo::show::test::FakeBarSurface;

namespace {

constexpr Colour kWhite = 16777215;
// The red part sits in the lowest byte and green in the next, so red is 255 and yellow is 255 +
// 255 * 256 = 65535.
constexpr Colour kRed = 255;
constexpr Colour kYellow = 65535;

// The bar's window on a bar of 6000 twips; the label is as wide as the test says.
struct RecordingSurface : FakeBarSurface {
    // The base's fields are set in the body because a constructor's initialiser list cannot name
    // inherited members. With a text width of 0 a text fits unless the test widens it.
    RecordingSurface()
    {
        textWidth = 0;
        width = 6000;
    }
};

// Simulated time for the two timers: tmr_marquee fires every 100 ms while on, tmr_quit when
// its time has run out. Every message starts the hide timer again with its full 5000 ms.
class Clock {
public:
    explicit Clock(MarqueeBar& bar) : bar_(bar) {}

    void message(const QString& text, Colour colour)
    {
        bar_.ShowBarMessage(text, colour);
        if (bar_.quitRunning())
            quitAt_ = now_ + 5000;
    }
    // Takes a point in time since the clock began, not a duration, and walks there in steps of 100
    // ms. Both timers' states are read afresh at each step, so a handler that stops its timer is
    // not called again. When both are due in one step, the marquee moves before the bar hides.
    void advanceTo(int ms)
    {
        while (now_ < ms) {
            now_ += 100;
            if (bar_.marqueeRunning())
                bar_.onMarqueeTick();
            if (bar_.quitRunning() && now_ >= quitAt_)
                bar_.onQuitTick();
        }
    }

private:
    MarqueeBar& bar_;
    int now_ = 0;
    // A newly loaded bar already has its hide timer running, so the first hide is due at 5000 even
    // before a message.
    int quitAt_ = 5000;
};

TEST(MarqueeBar, ALoadedBarHoldsTheDesignTextAndItsHideTimerRuns)
{
    RecordingSurface surface;
    MarqueeBar bar(&surface);
    EXPECT_EQ(bar.text(), QStringLiteral("べもあくてぃーぶ！"));
    EXPECT_EQ(surface.text, QStringLiteral("べもあくてぃーぶ！"));
    EXPECT_EQ(surface.colour, kWhite);
    EXPECT_EQ(surface.left, 240);
    EXPECT_TRUE(bar.quitRunning());
    EXPECT_FALSE(bar.marqueeRunning());
    EXPECT_FALSE(bar.idleMark());
}

TEST(MarqueeBar, ATextWiderThanTheBarScrollsOnceAndSpringsBack)
{
    RecordingSurface surface;
    // An overhang of 2500 gives a step of 2500 / 25 = 100 twips, which the positions below are
    // multiples of.
    surface.textWidth = 6000 + 2500;
    MarqueeBar bar(&surface);
    bar.ShowBarMessage(QStringLiteral("長いテキスト"), kWhite);
    EXPECT_TRUE(bar.marqueeRunning());
    EXPECT_TRUE(surface.shown);

    for (int tick = 1; tick <= 15; ++tick) {  // the 1.5-second pause
        bar.onMarqueeTick();
        ASSERT_EQ(surface.left, 240) << "tick " << tick;
    }
    EXPECT_EQ(bar.marqueeStep(), 100);
    // The pause used the counts 0 to 14, so the next tick is the one that works with T = 15.
    EXPECT_EQ(bar.tickCount(), 15);

    bar.onMarqueeTick();  // T = 15
    // The first move is a jump of six steps, not one: (15 + 1 - 10) * 100 = 600.
    EXPECT_EQ(surface.left, 240 - 600);
    for (int t = 16; t <= 44; ++t) {
        bar.onMarqueeTick();
        ASSERT_EQ(surface.left, 240 - (t + 1 - 10) * 100) << "T " << t;
    }
    // The scroll runs 1000 twips past the overhang: at T = 44 it is (44 + 1 - 10) * 100 = 3500,
    // which leaves the text's right end at -3260 + 8500 = 5240, inside the bar.
    EXPECT_EQ(surface.left, 240 - 3500);
    EXPECT_EQ(bar.labelLeft(), 240 - 3500);
    // Step and T of the tick just handled; the count itself has already moved on to 45.
    EXPECT_EQ(surface.title, QStringLiteral("100 / 44"));

    bar.onMarqueeTick();  // T = 45: back to the start, scrolling over
    EXPECT_EQ(surface.left, 240);
    EXPECT_EQ(bar.marqueeStep(), 0);
    EXPECT_EQ(bar.tickCount(), 0);
    EXPECT_FALSE(bar.marqueeRunning());
    EXPECT_EQ(bar.text(), QStringLiteral("長いテキスト"));  // the text stays
    EXPECT_EQ(surface.text, QStringLiteral("長いテキスト"));
}

TEST(MarqueeBar, StepIsTheOverhangOverTwentyFiveRoundedToNearest)
{
    struct Case {
        int overhang;
        int step;
    };
    // Values on both sides of each rounding edge: 12 / 25 = 0.48 gives 0 and 13 / 25 = 0.52 gives
    // 1. An exact half cannot occur with a whole overhang, and a text narrower than the bar gives
    // 0, not a negative step.
    const Case cases[] = {{-500, 0}, {0, 0}, {12, 0}, {13, 1}, {37, 1}, {38, 2}, {62, 2}, {63, 3}, {2500, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overhang);
        RecordingSurface surface;
        surface.textWidth = surface.width + c.overhang;
        MarqueeBar bar(&surface);
        bar.ShowBarMessage(QStringLiteral("x"), kWhite);
        bar.onMarqueeTick();
        EXPECT_EQ(bar.marqueeStep(), c.step);
    }
}

TEST(MarqueeBar, ATextThatFitsNeverMoves)
{
    RecordingSurface surface;
    surface.textWidth = 3000;
    MarqueeBar bar(&surface);
    bar.ShowBarMessage(QStringLiteral("短い"), kWhite);
    // 46 ticks cover T = 0 to 45, a whole run including the tick that ends it. The timer does run
    // for a short text, but each move is a multiple of step 0.
    for (int tick = 0; tick < 46; ++tick) {
        bar.onMarqueeTick();
        ASSERT_EQ(surface.left, 240);
    }
    EXPECT_FALSE(bar.marqueeRunning());
}

TEST(MarqueeBar, NoticeStandsStillAndMayKeepTheColour)
{
    RecordingSurface surface;
    surface.textWidth = 20000;
    MarqueeBar bar(&surface);
    bar.ShowBarMessage(QStringLiteral("scrolling"), kRed);
    for (int tick = 0; tick < 20; ++tick)
        bar.onMarqueeTick();
    // Makes sure the label has really moved, or the return to 240 below would prove nothing. Here
    // the step is 14000 / 25 = 560, so T = 19 puts the label at 240 - 10 * 560 = -5360.
    ASSERT_LT(surface.left, 240);

    bar.ShowBarNotice(QStringLiteral("入力中 ＞ 12-3456"));  // no colour: keeps red
    // The text is still far wider than the bar, so it is the notice that keeps it still, not its
    // width.
    EXPECT_FALSE(bar.marqueeRunning());
    EXPECT_EQ(surface.left, 240);
    EXPECT_EQ(bar.tickCount(), 0);
    EXPECT_EQ(bar.colour(), kRed);
    EXPECT_EQ(surface.colour, kRed);
    EXPECT_EQ(bar.text(), QStringLiteral("入力中 ＞ 12-3456"));
    EXPECT_TRUE(bar.quitRunning());

    bar.ShowBarNotice(QStringLiteral("音量 50"), kYellow);
    EXPECT_EQ(surface.colour, kYellow);
    EXPECT_EQ(surface.text, QStringLiteral("音量 50"));
    EXPECT_FALSE(bar.marqueeRunning());
}

TEST(MarqueeBar, TwoMessagesThreeSecondsApartKeepTheBarFiveSecondsAfterTheSecond)
{
    RecordingSurface surface;
    surface.textWidth = 8500;
    MarqueeBar bar(&surface);
    Clock clock(bar);
    clock.message(QStringLiteral("first"), kWhite);
    clock.advanceTo(2000);
    EXPECT_LT(surface.left, 240);  // the first text is moving

    clock.advanceTo(3000);
    // Moves the hide from 5000 to 3000 + 5000 = 8000 and starts the pause again: 15 ticks up to
    // 4500, then the first jump at 4600.
    clock.message(QStringLiteral("second"), kWhite);
    EXPECT_EQ(surface.left, 240);
    clock.advanceTo(4500);  // its own 1.5-second pause
    EXPECT_EQ(surface.left, 240);
    clock.advanceTo(4600);
    EXPECT_EQ(surface.left, 240 - 600);

    clock.advanceTo(7900);  // the first message's 5 seconds have long passed
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(surface.shown);
    EXPECT_EQ(bar.text(), QStringLiteral("second"));
    EXPECT_FALSE(bar.idleMark());

    clock.advanceTo(8000);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(surface.shown);
    EXPECT_EQ(bar.text(), QString());  // the hide step empties the label
    EXPECT_EQ(surface.text, QString());
    EXPECT_TRUE(bar.idleMark());
    EXPECT_FALSE(bar.quitRunning());
}

TEST(MarqueeBar, AHiddenTextKeepsTickingUntilItsScrollEnds)
{
    RecordingSurface surface;
    surface.textWidth = 8500;
    MarqueeBar bar(&surface);
    bar.ShowBarMessage(QStringLiteral("long"), kWhite);
    for (int tick = 0; tick < 20; ++tick)
        bar.onMarqueeTick();
    // Hiding stops only the hide timer. The marquee goes on from its count, so the next tick is T
    // = 20 and the label stands at (20 + 1 - 10) = 11 steps.
    bar.onQuitTick();
    EXPECT_TRUE(bar.marqueeRunning());
    bar.onMarqueeTick();  // T = 20
    EXPECT_EQ(surface.left, 240 - 11 * 100);
}

TEST(MarqueeBar, IdleMarkTurnsToOneAtTheFirstHideOnly)
{
    RecordingSurface surface;
    MarqueeBar bar(&surface);
    bar.ShowBarMessage(QStringLiteral("最初"), kWhite);
    EXPECT_FALSE(bar.idleMark());  // the first message came before any hide

    bar.hideNow();  // hiding from outside: text stays, no mark
    EXPECT_FALSE(bar.isVisible());
    EXPECT_FALSE(surface.shown);
    EXPECT_FALSE(bar.quitRunning());
    EXPECT_EQ(bar.text(), QStringLiteral("最初"));
    EXPECT_FALSE(bar.idleMark());

    // The hide from outside is not final: the next message shows the window again, and only the
    // timer's own hide then sets the mark.
    bar.ShowBarMessage(QStringLiteral("次"), kWhite);
    EXPECT_TRUE(surface.shown);
    bar.onQuitTick();
    EXPECT_TRUE(bar.idleMark());
    bar.ShowBarMessage(QStringLiteral("また"), kWhite);
    EXPECT_TRUE(bar.idleMark());  // nothing sets it back

    // Built on the same surface as the first bar, which shows that the mark belongs to the bar and
    // not to its window.
    MarqueeBar fresh(&surface);  // the next show loads the bar afresh
    EXPECT_FALSE(fresh.idleMark());
}

TEST(MarqueeBar, WorksWithoutAWindow)
{
    MarqueeBar bar;
    bar.ShowBarMessage(QStringLiteral("no window"), kRed);
    // 50 ticks go beyond the 46 of a whole scroll, so each stage of it is passed without a surface
    // to draw on.
    for (int tick = 0; tick < 50; ++tick)
        bar.onMarqueeTick();
    EXPECT_EQ(bar.labelLeft(), 240);
    EXPECT_EQ(bar.text(), QStringLiteral("no window"));
    bar.onQuitTick();
    EXPECT_FALSE(bar.isVisible());
}

}  // namespace
