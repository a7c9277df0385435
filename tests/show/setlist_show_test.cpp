// The setlist and the web reservations on a running show: loading at the end of Process_Load,
// setlist entries from the interval end, and web requests through the real queue.
#include <gtest/gtest.h>

#include "ShowFakes.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "show/SetlistExecution.h"

using namespace vemo::show;
using namespace vemo::show::test;

namespace {

// Adds two songs to ShowRig, plus the two ways text comes in from outside: the setlist file and
// the web request files. The tests write the setlist first, then call Process_Load and wait until
// it is loaded, since requests are left alone before that.
struct SetlistShow : ShowRig {
    SetlistShow()
    {
        // The number in brackets becomes the song's number and is not part of its title: this file
        // is 10-0005 Opening.
        home.write("movies/Anime/[100005]Opening.mp4", "v");
        home.write("movies/Anime/Ending.mp4", "v");  // automatic number 100000
        assemble(true);
    }
    // Takes effect only if written before Process_Load, which reads the setlist as part of the
    // loading.
    void setlist(const QString& text) { home.write("system/setlist.txt", vemo::platform::encodeText(text)); }
    void request(const char* file, const QString& line)
    {
        // The line break makes the text one complete request line.
        home.write(QStringLiteral("web/vemo/") + file, vemo::platform::encodeText(line + "\r\n"));
        // Called by hand in place of the polling timer, so a request is handled exactly once and
        // without waiting.
        show->webRequests().onOnlineCheckerTick();
        settle();  // the request file is gone once the writer has caught up
    }
    // The lines of the reservation snapshot, where line n stands for slot n, so value(1) is the
    // next song. An unreadable file gives an empty list, and value(n) is then an empty string that
    // fails the comparison without ending the test run.
    QStringList snapshot() const
    {
        settle();
        auto lines = vemo::platform::readLines(home.path("web/vemo/pr_list.db"));
        return lines.ok() ? lines.value() : QStringList{};
    }

};

}  // namespace

TEST(SetlistShow, LoadingQueuesTheSetlistThroughTheQueue)
{
    SetlistShow s;
    // One line of each kind: a timed text, a song with a title of its own, a song number the
    // library does not have, and a start time.
    s.setlist(QStringLiteral("print(3,1,Hello)\r\nplay(100005,開幕)\r\nplay(654321)\r\nstart(18:30)\r\n"));
    s.show->Process_Load();
    EXPECT_TRUE(waitUntilLoaded(*s.show));
    const ShowState& st = s.st();
    EXPECT_TRUE(st.setlistLoaded);
    // All four lines were read: three entries queued, the unknown number refused.
    EXPECT_EQ(s.queueTitles(), (QStringList{"SETLIST-PRINT", QStringLiteral("開幕"), "SETLIST-START"}));
    // Slots count from 1 for waiting entries. Setlist entries carry small numbers, below the
    // 100000 at which song numbers begin.
    EXPECT_EQ(st.queue.at(1).number, 1000);
    EXPECT_EQ(st.queue.at(3).number, 1101);
    // Looks through all the texts shown, because the start line accepted afterwards has already
    // replaced this error on the bar.
    EXPECT_TRUE(s.surface.texts.contains(QStringLiteral("エラー ＞ 番号が登録されていません")));
    // The bar pads a number to six digits and splits it after the second: 1101 becomes 001101,
    // shown as 00-1101.
    EXPECT_EQ(s.barText(), QStringLiteral("受付(03) ＞ 00-1101 SETLIST-START"));

    // The print entry shows its text in colour 1, red.
    s.st().advertPath = s.home.path("system/default.mp4");
    // The usual way to the next entry: with the player finished, the checker tick schedules the
    // interval and the margin tick starts what stands in slot 1.
    s.player.finish();
    s.show->playback().onCheckerTick();
    s.show->playback().onMarginTick();
    EXPECT_EQ(s.stage.setlistInfo, QStringLiteral("Hello"));
    EXPECT_EQ(s.stage.setlistInfoColour, colours::kRed);
}

TEST(SetlistShow, WithoutASetlistWebRequestsStayOff)
{
    SetlistShow s;
    s.show->Process_Load();
    EXPECT_TRUE(waitUntilLoaded(*s.show));
    EXPECT_FALSE(s.st().setlistLoaded);
    s.request("add_song.tmp", "100005,Taro");
    // The file still being there shows the request was not even picked up, as opposed to read and
    // refused.
    EXPECT_TRUE(s.home.exists("web/vemo/add_song.tmp"));
    EXPECT_EQ(s.st().queue.count(), 0);
}

TEST(SetlistShow, WebReservationsGoThroughTheQueue)
{
    SetlistShow s;
    // An empty setlist file is enough: web requests depend on the setlist having been loaded, not
    // on it holding entries.
    s.setlist("");
    s.show->Process_Load();
    EXPECT_TRUE(waitUntilLoaded(*s.show));
    ASSERT_TRUE(s.st().setlistLoaded);

    // The quotes keep the comma inside the name. Without them it would look like a field
    // separator.
    s.request("add_song.tmp", QStringLiteral("100005,\"山田, 太郎\""));
    EXPECT_EQ(s.barText(), QStringLiteral("受付(01) ＞ 10-0005 Opening (予約：山田, 太郎)"));
    // Number and title come first and the bare name last. The wording around the name on the bar
    // belongs to the note, not to the snapshot.
    EXPECT_EQ(s.snapshot().value(1), QStringLiteral("100005/Opening///山田, 太郎"));

    // A refused number drops its name; the next reservation has none.
    s.request("add_song.tmp", "654321,Hanako");
    EXPECT_EQ(s.barText(), QStringLiteral("エラー ＞ 番号が登録されていません"));
    // A name left pending here would be attached to the next reservation, made by someone else.
    EXPECT_TRUE(s.st().pendingReserver.isEmpty());
    // 999999 asks for a random draw instead of a certain song. The entry drawn carries no name, so
    // Jiro appears neither in the note nor in the snapshot.
    s.request("add_song.tmp", "999999,Jiro");
    EXPECT_EQ(s.barText(), QStringLiteral("受付(02) ＞ 10-0000 Ending"));
    EXPECT_EQ(s.st().queue.at(2).note, "");
    EXPECT_EQ(s.snapshot().value(2), "100000/Ending///");

    // Slot 2 to the top, then cancel slot 2; operation 7 does nothing.
    s.request("change_song.tmp", "2,0");
    EXPECT_EQ(s.queueTitles(), (QStringList{"Ending", "Opening"}));
    s.request("change_song.tmp", "2,7");
    EXPECT_EQ(s.queueTitles(), (QStringList{"Ending", "Opening"}));
    // A request with an unknown operation is used up as well, otherwise it would be read again at
    // each tick.
    EXPECT_FALSE(s.home.exists("web/vemo/change_song.tmp"));
    // After the move Opening stands in slot 2, so it is the one cancelled, and its note has moved
    // along with it.
    s.request("change_song.tmp", "2,1");
    EXPECT_EQ(s.queueTitles(), QStringList{"Ending"});
    EXPECT_EQ(s.barText(), QStringLiteral("予約取消 ＞ 10-0005 Opening (予約：山田, 太郎)"));
}

TEST(SetlistShow, IntervalEndRunsAPrintEntryAndHandsBack)
{
    SetlistShow s;
    // [tj] is replaced by the seconds left. With 2 seconds the start shows 1, the first tick shows
    // 0 and the second tick ends the entry.
    s.setlist(QStringLiteral("print(2,3,[tj] left)\r\nplay(100005)\r\n"));
    s.show->Process_Load();
    EXPECT_TRUE(waitUntilLoaded(*s.show));
    s.st().advertPath = s.home.path("system/default.mp4");
    s.player.finish();
    s.show->playback().onCheckerTick();  // schedules the interval
    EXPECT_EQ(s.barText(), QStringLiteral("Next ... Setlist information"));
    s.show->playback().onMarginTick();
    EXPECT_EQ(s.barText(), QStringLiteral("Setlist information"));
    // Monitor and interval both rest while the entry is on screen, or the next song would start
    // behind the text.
    EXPECT_FALSE(s.show->playback().monitorRunning());
    EXPECT_FALSE(s.show->playback().intervalRunning());
    EXPECT_FALSE(s.player.visible);
    EXPECT_EQ(s.stage.setlistInfo, QStringLiteral(" 1秒 left"));
    EXPECT_EQ(s.st().queue.at(0).number, 1000);
    // The running entry has moved to slot 0, and count() covers only the waiting ones.
    EXPECT_EQ(s.st().queue.count(), 1);
    EXPECT_EQ(s.queueTitles(), QStringList{"Opening"});

    s.execution->onSetlistTick();
    EXPECT_EQ(s.stage.setlistInfo, QStringLiteral(" 0秒 left"));
    s.execution->onSetlistTick();
    EXPECT_TRUE(s.show->playback().monitorRunning());
    EXPECT_TRUE(s.player.visible);
    // Handing back starts no playback by itself; that is left to the monitor's next tick.
    EXPECT_EQ(s.player.playState(), vemo::player::PlayState::Stopped);
    // The monitor goes on with the queue: the next song gets its interval.
    s.show->playback().onCheckerTick();
    EXPECT_EQ(s.barText(), QStringLiteral("５秒後に再生します...10-0005 Opening"));
}

// A reservation taken in while a setlist entry is on screen joins the queue as usual but leaves
// the monitor off: no song starts hidden behind the text; the entry's end hands over and the song
// follows after the usual interval.
TEST(SetlistShow, AReservationDuringATextEntryWaitsForItsEnd)
{
    SetlistShow s;
    s.setlist(QStringLiteral("print(2,1,Hello)\r\n"));
    s.show->Process_Load();
    EXPECT_TRUE(waitUntilLoaded(*s.show));
    s.player.finish();
    s.show->playback().onCheckerTick();
    s.show->playback().onMarginTick();
    ASSERT_TRUE(s.execution->entryRunning());
    ASSERT_EQ(s.stage.setlistInfo, QStringLiteral("Hello"));

    // Taken before the two reservations, so the difference below is theirs alone: one refresh
    // each.
    const int refreshes = s.list.refreshed;
    s.enter(QStringLiteral("100005"));  // typed
    s.request("add_song.tmp", "100000,Taro");  // from the web
    EXPECT_EQ(s.barText(), QStringLiteral("受付(02) ＞ 10-0000 Ending (予約：Taro)"));
    EXPECT_EQ(s.queueTitles(), (QStringList{"Opening", "Ending"}));
    EXPECT_EQ(s.list.refreshed, refreshes + 2);
    EXPECT_EQ(s.snapshot().value(1), "100005/Opening///");
    EXPECT_FALSE(s.show->playback().monitorRunning());
    EXPECT_FALSE(s.show->playback().intervalRunning());
    // The player keeps the advertisement loaded and hidden, so neither reservation has touched it.
    EXPECT_EQ(s.player.media, s.st().advertPath);
    EXPECT_FALSE(s.player.visible);

    s.execution->onSetlistTick();  // 0 seconds left
    // Zero seconds left is still part of the entry; the monitor comes back only with the tick
    // after it.
    EXPECT_FALSE(s.show->playback().monitorRunning());
    s.execution->onSetlistTick();  // the entry ends
    EXPECT_TRUE(s.show->playback().monitorRunning());
    EXPECT_TRUE(s.player.visible);
    s.show->playback().onCheckerTick();
    EXPECT_EQ(s.barText(), QStringLiteral("５秒後に再生します...10-0005 Opening"));
    // During the interval the advertisement stays loaded. The song's file is set by the margin
    // tick.
    EXPECT_EQ(s.player.media, s.st().advertPath);
    s.show->playback().onMarginTick();
    EXPECT_EQ(s.barText(), QStringLiteral("再生 ＞ 10-0005 Opening"));
    EXPECT_EQ(s.player.playState(), vemo::player::PlayState::Playing);
    EXPECT_TRUE(s.player.media.endsWith(QStringLiteral("[100005]Opening.mp4")));
    EXPECT_EQ(s.queueTitles(), QStringList{"Ending"});
}

TEST(SetlistShow, AReservationDuringAStartWaitLeavesTheWaitingMusicAlone)
{
    SetlistShow s;
    // Two seconds before the start time, so two one-second steps of the clock reach it.
    s.clock = QDateTime(QDate(2026, 5, 1), QTime(18, 29, 58));
    s.setlist(QStringLiteral("start(18:30,wait.mp3)\r\n"));
    s.show->Process_Load();
    EXPECT_TRUE(waitUntilLoaded(*s.show));
    s.player.finish();
    s.show->playback().onCheckerTick();
    s.show->playback().onMarginTick();
    SetlistExecution& run = *s.execution;
    ASSERT_EQ(run.setlistTag(), SetlistExecution::kStartWaitTag);
    // The waiting music has a player of its own, gomStart, apart from the one that plays songs.
    ASSERT_EQ(s.gomStart.playState(), vemo::player::PlayState::Playing);

    s.enter(QStringLiteral("100005"));
    EXPECT_EQ(s.barText(), QStringLiteral("受付(01) ＞ 10-0005 Opening"));
    EXPECT_EQ(s.snapshot().value(1), "100005/Opening///");
    EXPECT_FALSE(s.show->playback().monitorRunning());
    EXPECT_FALSE(s.show->playback().intervalRunning());

    // 18:29:59, still waiting: both timers tick, and neither may bring in the reserved song.
    s.clock = s.clock.addSecs(1);
    run.onSetlistTick();
    run.onStartTick();
    // Only the waiting music plays; the show's player holds the advertisement, hidden.
    EXPECT_EQ(s.gomStart.playState(), vemo::player::PlayState::Playing);
    EXPECT_NE(s.player.playState(), vemo::player::PlayState::Playing);
    EXPECT_EQ(s.player.media, s.st().advertPath);
    EXPECT_FALSE(s.show->playback().monitorRunning());

    s.clock = s.clock.addSecs(1);  // 18:30:00
    // Reaching the start time stops the music and shows the closing text, but the entry keeps the
    // screen for one more tick before the monitor returns.
    run.onSetlistTick();
    EXPECT_EQ(s.stage.setlistInfo, QStringLiteral("まもなく開始します"));
    EXPECT_EQ(s.gomStart.playState(), vemo::player::PlayState::Stopped);
    EXPECT_FALSE(s.show->playback().monitorRunning());
    run.onSetlistTick();  // the entry ends
    EXPECT_TRUE(s.show->playback().monitorRunning());
    s.show->playback().onCheckerTick();
    EXPECT_EQ(s.barText(), QStringLiteral("５秒後に再生します...10-0005 Opening"));
    s.show->playback().onMarginTick();
    EXPECT_EQ(s.barText(), QStringLiteral("再生 ＞ 10-0005 Opening"));
    EXPECT_EQ(s.player.playState(), vemo::player::PlayState::Playing);
}

TEST(SetlistShow, EndingTheShowStopsTheSetlistTimers)
{
    SetlistShow s;
    s.setlist(QStringLiteral("start(18:30,wait.mp3)\r\n"));
    s.show->open();  // the show window has loaded
    s.show->Process_Load();
    EXPECT_TRUE(waitUntilLoaded(*s.show));
    s.player.finish();
    s.show->playback().onCheckerTick();
    s.show->playback().onMarginTick();
    EXPECT_TRUE(s.execution->keepingMusic());
    // The file name in the setlist is taken relative to the application folder.
    EXPECT_EQ(s.gomStart.media, s.home.path("wait.mp3"));
    EXPECT_TRUE(s.show->webRequests().polling());
    // Ending in the middle of a wait has to stop the entry, its music and the web polling
    // together, or their timers would go on working on a show that has ended.
    s.show->endShow();
    EXPECT_FALSE(s.execution->entryRunning());
    EXPECT_FALSE(s.execution->keepingMusic());
    EXPECT_FALSE(s.show->webRequests().polling());
    EXPECT_EQ(s.gomStart.playState(), vemo::player::PlayState::Stopped);
}
