/*
 * Checks the texts a setlist entry puts on the screen and the course of an entry from its start to
 * the return of the normal cycle. The text functions are compared with tables. The execution runs
 * on a fake host, stage and players, and the tests call its ticks by hand, so no real time passes.
 * Starting an entry shows its caption and switches the cycle off; ticks then count the tag down or
 * compare the clock with the start time. Once the tag is 0, the next tick hides the caption and
 * switches the cycle on.
 */
#include <gtest/gtest.h>

#include "show/Setlist.h"
#include "show/SetlistExecution.h"
#include "show/SetlistTexts.h"
#include "support/Printing.h"
#include "support/ShowStageFakes.h"

using namespace vemo::show;
using namespace vemo::show::test;

// Seconds are padded to two characters with a space, so 65 gives "1分 5秒"; minutes are not padded.
// Below 60 the minutes are dropped, and there are no hours: 3600 is 60 minutes.
TEST(SetlistTexts, CountdownTimes)
{
    const struct {
        int s;
        const char* ja;
        const char* en;
    } cases[] = {
        {89, "1分29秒", "1min29sec"}, {88, "1分28秒", "1min28sec"}, {65, "1分 5秒", "1min 5sec"},
        {60, "1分 0秒", "1min 0sec"}, {59, "59秒", "59sec"},         {10, "10秒", "10sec"},
        {9, " 9秒", " 9sec"},         {0, " 0秒", " 0sec"},          {125, "2分 5秒", "2min 5sec"},
        {150, "2分30秒", "2min30sec"}, {3600, "60分 0秒", "60min 0sec"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(japaneseTimeText(c.s), QString::fromUtf8(c.ja)) << c.s;
        EXPECT_EQ(englishTimeText(c.s), QString::fromUtf8(c.en)) << c.s;
    }
}

// The \\n in these literals is a backslash and an n, as typed in a setlist, and becomes CR LF in
// the caption. A token is replaced wherever it occurs, and the padding space stays, as in " 9sec
// left".
TEST(SetlistTexts, PrintCaptions)
{
    const struct {
        const char* text;
        int s;
        const char* caption;
    } cases[] = {
        {"Hello", 3, "Hello"},
        {"a\\nb\\nc", 3, "a\r\nb\r\nc"},
        {"あと[tj]", 65, "あと1分 5秒"},
        {"[te] left", 9, " 9sec left"},
        // With both tokens the English caption is made from the untouched text.
        {"[tj]\\n[te]", 150, "[tj]\r\n2min30sec"},
        // The tokens count in any letter case, for recognition and replacement alike.
        {"[TJ]\\nx", 5, " 5秒\r\nx"},
        {"[Tj] / [tJ]", 61, "1分 1秒 / 1分 1秒"},
        {"[TE] left", 125, "2min 5sec left"},
        {"[Te]", 0, " 0sec"},
        {"[TJ]\\n[tE]", 59, "[TJ]\r\n59sec"},
        {"[tj][tj]", 10, "10秒10秒"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printCaption(QString::fromUtf8(c.text), c.s), QString::fromUtf8(c.caption)) << c.text;
}

// Hours and minutes are the whole units left plus one: 3599 s is 59 whole minutes, shown as 60,
// and exactly 3600 s is already "約2時間". Under a minute the seconds are exact.
TEST(SetlistTexts, RemainingTimeOfAStartWait)
{
    const struct {
        int left;
        const char* text;
    } cases[] = {
        {3600, "残り、約2時間"}, {3599, "残り、約60分"}, {7199, "残り、約2時間"}, {7200, "残り、約3時間"},
        {120, "残り、約3分"},    {60, "残り、約2分"},    {59, "残り、59秒"},     {1, "残り、1秒"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(startRemainingText(c.left), QString::fromUtf8(c.text)) << c.left;
    EXPECT_EQ(startWaitCaption("18", "30", QStringLiteral("残り、1秒")),
              QStringLiteral("開始時刻までしばらくお待ちください\r\n18:30\r\n\r\n残り、1秒"));
}

namespace {

// The execution under test with its surroundings. Tests set the clock, start an entry, tick, and
// read what the fakes recorded.
struct Rig {
    Rig()
    {
        exec.setAppFolder("/app");
        exec.setAdvertPath("/app/system/default.mp4");
        gomMain.state = vemo::player::PlayState::Stopped;
    }
    // The meaning of the fields depends on the number. Below 1101 they are seconds, colour and
    // text; from 1101 on they are hour, minute and a music file, which may be empty.
    void start(int number, const QString& tag, const QString& detail, const QString& file)
    {
        host.slot1 = {number, number >= 1101 ? kSetlistStartTitle : kSetlistPrintTitle, tag, detail, file, {}, {}, {}, 0};
        exec.startEntry(host.slot1);
    }
    // Changes the time of day only; the date stays, so going past midnight needs addSecs on the
    // clock.
    void at(int h, int m, int s) { host.clock.setTime(QTime(h, m, s)); }
    // The tick at the given clock time.
    void tickAt(int h, int m, int s)
    {
        at(h, m, s);
        exec.onSetlistTick();
    }

    FakeSetlistHost host;
    FakeStage stage;
    // What the stage recorded of lbl_setlistinfo.
    struct {
        // References into the stage, so a test reads the current values after each tick. The stage
        // must be declared before them.
        QString& text;
        int& textsSet;
        Colour& colour;
        bool& visible;
        int& centred;
    } label{stage.setlistInfo, stage.setlistInfoTexts, stage.setlistInfoColour, stage.setlistInfoVisible,
            stage.setlistInfoCentred};
    FakePlayer gomMain, gomStart;
    // Declared last: members are built in order of declaration, and this one is given the host,
    // the stage and both players.
    SetlistExecution exec{host, stage, gomMain, gomStart};
};

}  // namespace

TEST(SetlistExecution, PrintEntryCountsDownInItsColourThenHandsBack)
{
    Rig r;
    // The start already counts the first second, so an entry of 90 seconds opens with 89 in both
    // the caption and the tag.
    r.start(1000, "90", "1", "[tj]");
    EXPECT_FALSE(r.host.cycleOn);
    EXPECT_EQ(r.host.bar, QStringList{"Setlist information"});
    EXPECT_EQ(r.host.barColour, 16777215u);
    // The advertisement is loaded and paused behind the text, and its player hidden, until the
    // entry ends.
    EXPECT_EQ(r.gomMain.calls, (QStringList{"MediaFile /app/system/default.mp4", "Pause"}));
    EXPECT_FALSE(r.gomMain.visible);
    EXPECT_TRUE(r.label.visible);
    EXPECT_EQ(r.label.colour, 255u);
    EXPECT_EQ(r.label.text, QStringLiteral("1分29秒"));
    EXPECT_EQ(r.label.centred, 1);
    EXPECT_EQ(r.exec.setlistTag(), 89);
    EXPECT_TRUE(r.exec.entryRunning());
    // The entry has left the queue exactly once and now stands in slot 0.
    EXPECT_EQ(r.host.takenOut, 1);
    EXPECT_EQ(r.host.slot0.number, 1000);

    r.exec.onSetlistTick();
    EXPECT_EQ(r.label.text, QStringLiteral("1分28秒"));
    EXPECT_EQ(r.exec.setlistTag(), 88);
    EXPECT_EQ(r.label.centred, 1);  // later texts do not move it
}

TEST(SetlistExecution, TextStaysItsSecondsAndZeroSecondsEndAtTheFirstTick)
{
    for (int t : {3, 1, 0}) {
        SCOPED_TRACE(t);
        Rig r;
        r.start(1001, QString::number(t), "0", "Hello");
        // The start uses up one second, so 3 seconds give tags 2, 1, 0 and end at the third tick.
        // For 0 seconds the tag stays at 0 instead of going negative, so it ends at the first
        // tick, like 1.
        const int ticksShown = t > 0 ? t : 1;
        for (int i = 1; i < ticksShown; ++i) {
            r.exec.onSetlistTick();
            EXPECT_TRUE(r.label.visible);
            EXPECT_FALSE(r.host.cycleOn);
        }
        EXPECT_EQ(r.exec.setlistTag(), 0);
        // Drops the calls made by the start, so that only those of the ending are compared.
        r.gomMain.calls.clear();
        r.exec.onSetlistTick();
        EXPECT_FALSE(r.exec.entryRunning());
        EXPECT_FALSE(r.label.visible);
        EXPECT_TRUE(r.gomMain.visible);
        EXPECT_TRUE(r.host.cycleOn);
        EXPECT_EQ(r.gomMain.calls, (QStringList{"Play", "Stop"}));
        EXPECT_EQ(r.gomMain.playState(), vemo::player::PlayState::Stopped);
    }
}

// The start time is 18:30 throughout. One second past it leaves 86399 s, 23 whole hours, shown as
// 24; from midnight 18.5 hours are left, shown as 19.
TEST(SetlistExecution, StartWaitReadsTheTimeLeft)
{
    const struct {
        QTime now;
        const char* remaining;
    } cases[] = {
        {QTime(17, 30, 0), "残り、約2時間"},   // exactly one hour
        {QTime(18, 29, 1), "残り、59秒"},
        {QTime(18, 28, 0), "残り、約3分"},
        {QTime(18, 30, 1), "残り、約24時間"},  // passed: the same time tomorrow
        {QTime(0, 0, 0), "残り、約19時間"},
    };
    for (const auto& c : cases) {
        Rig r;
        r.host.clock.setTime(c.now);
        r.start(1101, "18", "30", "");
        // The start leaves the last line empty; the first tick fills in the time left.
        EXPECT_EQ(r.label.text, QStringLiteral("開始時刻までしばらくお待ちください\r\n18:30\r\n\r\n"));
        EXPECT_EQ(r.label.colour, 16777215u);
        EXPECT_EQ(r.exec.setlistTag(), SetlistExecution::kStartWaitTag);
        r.exec.onSetlistTick();
        EXPECT_EQ(r.label.text, QStringLiteral("開始時刻までしばらくお待ちください\r\n18:30\r\n\r\n")
                                    + QString::fromUtf8(c.remaining))
            << c.now.toString().toStdString();
        // A wait does not count down: the tag keeps its marker value until the start time comes.
        EXPECT_EQ(r.exec.setlistTag(), SetlistExecution::kStartWaitTag);
    }
}

TEST(SetlistExecution, StartWaitSetsTheCaptionOnlyWhenItChanges)
{
    Rig r;
    r.at(18, 0, 0);
    r.start(1101, "18", "30", "");
    r.tickAt(18, 0, 1);
    // Taken after the first tick, because the start and that tick each set a text of their own.
    const int set = r.label.textsSet;
    r.tickAt(18, 0, 2);  // still 残り、約30分
    EXPECT_EQ(r.label.textsSet, set);
    r.tickAt(18, 1, 0);  // 1740 s: still 残り、約30分
    EXPECT_EQ(r.label.textsSet, set);
    // 1739 s left is 28 whole minutes, so the shown minute changes here, one second after the full
    // minute.
    r.tickAt(18, 1, 1);  // 残り、約29分
    EXPECT_EQ(r.label.textsSet, set + 1);
}

TEST(SetlistExecution, StartWaitEndsOnTheExactSecondAndOnASkippedOne)
{
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        Rig r;
        r.at(18, 29, 58);
        r.start(1101, "18", "30", "");
        r.tickAt(18, 29, 59);
        EXPECT_EQ(r.exec.setlistTag(), SetlistExecution::kStartWaitTag);
        if (skip)
            r.tickAt(18, 30, 1);  // a late tick: 18:30:00 never seen
        else
            r.tickAt(18, 30, 0);
        // The start time replaces the caption and sets the tag to 0 but does not end the entry;
        // the cycle returns one tick later, so this text is seen.
        EXPECT_EQ(r.label.text, QStringLiteral("まもなく開始します"));
        EXPECT_EQ(r.exec.setlistTag(), 0);
        EXPECT_FALSE(r.host.cycleOn);
        r.exec.onSetlistTick();
        EXPECT_TRUE(r.host.cycleOn);
        EXPECT_FALSE(r.label.visible);
    }
}

// An entry begun after its time must not take the passed time for a skipped second, or it would
// start at once.
TEST(SetlistExecution, PassedStartTimeWaitsUntilTomorrow)
{
    Rig r;
    r.at(18, 30, 5);
    r.start(1101, "18", "30", "");
    for (int s = 6; s < 20; ++s) {
        r.tickAt(18, 30, s);
        ASSERT_EQ(r.exec.setlistTag(), SetlistExecution::kStartWaitTag);
    }
    // Across midnight, and then the next day at 18:30 it starts.
    r.tickAt(23, 59, 59);
    // Moves the clock to 00:00:01 of the next day, date included, so the 18:30 set below is
    // tomorrow's.
    r.host.clock = r.host.clock.addSecs(2);
    r.exec.onSetlistTick();
    EXPECT_EQ(r.exec.setlistTag(), SetlistExecution::kStartWaitTag);
    r.host.clock.setTime(QTime(18, 30, 0));
    r.exec.onSetlistTick();
    EXPECT_EQ(r.exec.setlistTag(), 0);
}

TEST(SetlistExecution, WaitingMusicPlaysFromTheApplicationFolderAndKeepsGoing)
{
    Rig r;
    r.at(18, 0, 0);
    // The path is relative to the application folder, and its backslash becomes a slash.
    r.start(1102, "18", "30", "music\\wait.mp3");
    EXPECT_TRUE(r.exec.keepingMusic());
    EXPECT_EQ(r.gomStart.calls, (QStringList{"MediaFile /app/music/wait.mp3", "Play"}));

    r.gomStart.calls.clear();
    r.exec.onStartTick();  // playing: left alone
    EXPECT_TRUE(r.gomStart.calls.isEmpty());
    // The fake does not play through a file, so its end is set by hand. The music tick answers
    // with Stop and Play, which starts it again.
    r.gomStart.state = vemo::player::PlayState::Stopped;  // the music reached its end
    r.exec.onStartTick();
    EXPECT_EQ(r.gomStart.calls, (QStringList{"Stop", "Play"}));

    // A wait tick switches the music timer on again if something switched it off.
    r.exec.stop();
    r.tickAt(18, 0, 1);
    EXPECT_TRUE(r.exec.keepingMusic());

    // Reaching the start time ends the music at once, one tick before the caption goes.
    r.tickAt(18, 30, 0);
    EXPECT_FALSE(r.exec.keepingMusic());
    EXPECT_EQ(r.gomStart.playState(), vemo::player::PlayState::Stopped);
}

TEST(SetlistExecution, StartWithoutMusicLeavesTheMusicPlayerAlone)
{
    Rig r;
    r.at(18, 0, 0);
    r.start(1101, "18", "30", "");
    // The wait tick that switches the music timer on again for an entry with music must not do so
    // here.
    r.tickAt(18, 0, 1);
    EXPECT_FALSE(r.exec.keepingMusic());
    EXPECT_TRUE(r.gomStart.calls.isEmpty());
}
