// The playback cycle: the monitor (tmr_checker) and the interval (tmr_margin), called in the
// order time would call them.
#include <gtest/gtest.h>

#include "ShowFakes.h"

using namespace vemo::show;
using namespace vemo::show::test;

namespace {

// The calls that put the advertisement on hold: what was loaded stops, the advertisement is
// opened, and Play followed at once by Stop leaves it loaded but not running. The path is written
// ADVERT, so compare this with calls() and not with player.calls.
const QStringList kHold{"Stop", "MediaFile ADVERT", "Play", "Stop"};

// A show that has started: the advertisement plays, songs A (100000) and B (100001) are in the
// folder "10 A" of the library.
struct CycleRig : ShowRig {
    // The order matters. The files must exist before onActiveTick starts the loading, and
    // advertPath is read after waitUntilLoaded. b.mp4 gets a time 60 seconds ahead, so the two
    // songs never tie in age. Clearing the calls last means a test sees what it caused itself and
    // not the start of the show.
    CycleRig()
    {
        home.write(QStringLiteral("movies/10 A/a.mp4"), "");
        home.write(QStringLiteral("movies/10 A/b.mp4"), "");
        home.touch(QStringLiteral("movies/10 A/b.mp4"), QDateTime::currentDateTime().addSecs(60));
        show->onActiveTick();
        EXPECT_TRUE(waitUntilLoaded(*show));
        advert = st().advertPath;
        player.calls.clear();
    }
    // The player's calls with the advertisement's path written ADVERT.
    QStringList calls()
    {
        // Reading empties the record, so a result holds what happened since the previous read.
        // Some tests call this and ignore the result, just to drop calls they don't care about.
        QStringList out = player.calls;
        out.replaceInStrings(advert, QStringLiteral("ADVERT"));
        player.calls.clear();
        return out;
    }
    QString songPath(const QString& file) const { return home.path(QStringLiteral("movies/10 A/") + file); }
    QString advert;
};

TEST(Cycle, StartShowsTheAdvertisementAndLoads)
{
    CycleRig rig;
    EXPECT_EQ(rig.player.media, rig.home.path(QStringLiteral("system/default.mp4")));
    EXPECT_EQ(rig.player.state, vemo::player::PlayState::Playing);
    EXPECT_EQ(rig.stage.placed, 1);
    EXPECT_EQ(rig.stage.focused, 1);
    EXPECT_EQ(rig.barText(), QStringLiteral("べもあくてぃーぶ！"));
    EXPECT_EQ(rig.st().catalogue.title(100001), QStringLiteral("b"));
}

TEST(Cycle, AdvertisementPlaysToItsEndThenSongsFollowWithIntervals)
{
    CycleRig rig;
    rig.enter(QStringLiteral("100000"));
    rig.enter(QStringLiteral("100001"));
    ASSERT_TRUE(rig.show->playback().monitorRunning());

    rig.show->playback().onCheckerTick();  // the advertisement still plays
    EXPECT_TRUE(rig.calls().isEmpty());
    EXPECT_FALSE(rig.show->playback().intervalRunning());

    rig.player.finish();
    rig.show->playback().onCheckerTick();
    EXPECT_EQ(rig.calls(), kHold);
    EXPECT_EQ(rig.barText(), QStringLiteral("５秒後に再生します...10-0000 a"));
    EXPECT_TRUE(rig.show->playback().intervalMark());
    EXPECT_TRUE(rig.show->playback().intervalRunning());
    rig.show->playback().onCheckerTick();  // an interval is already scheduled
    EXPECT_TRUE(rig.calls().isEmpty());

    rig.show->playback().onMarginTick();
    EXPECT_EQ(rig.calls(), (QStringList{QStringLiteral("MediaFile ") + rig.songPath("a.mp4"), "Play"}));
    EXPECT_EQ(rig.barText(), QStringLiteral("再生 ＞ 10-0000 a"));
    EXPECT_FALSE(rig.show->playback().intervalMark());
    EXPECT_FALSE(rig.show->playback().intervalRunning());
    EXPECT_EQ(rig.st().queue.at(0).number, 100000);
    EXPECT_EQ(rig.st().queue.at(1).number, 100001);
    EXPECT_EQ(rig.st().queue.count(), 1);
    EXPECT_TRUE(rig.list.left.contains(QStringLiteral("\r\n0/10-0000/a\r\n1/10-0001/b\r\n2//")));

    rig.show->playback().onCheckerTick();  // playing
    EXPECT_TRUE(rig.calls().isEmpty());
    rig.player.finish();
    rig.show->playback().onCheckerTick();
    EXPECT_EQ(rig.calls(), kHold);
    rig.show->playback().onMarginTick();
    EXPECT_EQ(rig.calls(), (QStringList{QStringLiteral("MediaFile ") + rig.songPath("b.mp4"), "Play"}));
    EXPECT_EQ(rig.st().queue.count(), 0);

    // The queue has run out before the bar ever hid: no text, the advertisement is held, the
    // snapshot goes, the last song stays in slot 0.
    rig.player.finish();
    rig.show->playback().onCheckerTick();
    EXPECT_EQ(rig.calls(), kHold);
    EXPECT_FALSE(rig.show->playback().monitorRunning());
    EXPECT_EQ(rig.barText(), QStringLiteral("再生 ＞ 10-0001 b"));
    EXPECT_EQ(rig.st().queue.at(0).number, 100001);
    rig.settle();  // the snapshot is deleted by the show's writer
    EXPECT_FALSE(rig.home.exists(QStringLiteral("web/vemo/pr_list.db")));
}

TEST(Cycle, ReservationCancelledDuringTheIntervalStartsNothing)
{
    CycleRig rig;
    // The advertisement ends before the reservation, so the next checker tick schedules the
    // interval straight away.
    rig.player.finish();
    rig.enter(QStringLiteral("100000"));
    rig.show->playback().onCheckerTick();
    ASSERT_TRUE(rig.show->playback().intervalRunning());
    rig.show->selectSlot(1);
    rig.show->Process_Song_Del();
    // Drops the hold calls made by the checker tick, so that the check below sees the margin tick
    // alone.
    rig.calls();

    // Slot 1 is empty by now. The tick must still clear the interval mark, and it loads nothing,
    // so slot 0 keeps number 0.
    rig.show->playback().onMarginTick();
    EXPECT_TRUE(rig.calls().isEmpty());
    EXPECT_EQ(rig.st().queue.count(), 0);
    EXPECT_FALSE(rig.show->playback().intervalMark());
    EXPECT_EQ(rig.st().queue.at(0).number, 0);
    EXPECT_FALSE(rig.show->playback().songLoaded());
}

// The song is chosen when the interval ends, not when it is scheduled. The interval was announced
// for a; deleting slot 1 moves b up from slot 2, and b is what plays.
TEST(Cycle, IntervalStartsWhateverStandsInSlotOneThen)
{
    CycleRig rig;
    rig.player.finish();
    rig.enter(QStringLiteral("100000"));
    rig.enter(QStringLiteral("100001"));
    rig.show->playback().onCheckerTick();
    rig.show->selectSlot(1);
    rig.show->Process_Song_Del();
    rig.show->playback().onMarginTick();
    EXPECT_EQ(rig.player.media, rig.songPath("b.mp4"));
    EXPECT_EQ(rig.st().queue.count(), 0);
}

TEST(Cycle, EmptyQueueAfterTheBarHidAnnouncesItAndClearsTheQueue)
{
    CycleRig rig;
    rig.player.finish();
    rig.st().pendingReserver = QStringLiteral("山田");
    rig.show->setInputText(QStringLiteral("100000"));
    rig.show->Process_Input();
    rig.show->playback().onCheckerTick();
    rig.show->playback().onMarginTick();
    rig.bar->onQuitTick();  // five quiet seconds: the bar hides and sets its idle mark
    rig.player.finish();
    rig.surface.texts.clear();
    rig.calls();

    rig.show->playback().onCheckerTick();
    EXPECT_EQ(rig.surface.texts, QStringList{QStringLiteral("予約がありません")});
    EXPECT_EQ(rig.calls(), kHold);
    EXPECT_FALSE(rig.show->playback().monitorRunning());
    for (int slot = 0; slot <= 100; ++slot) {
        EXPECT_EQ(rig.st().queue.at(slot).number, 0);
        EXPECT_TRUE(rig.st().queue.at(slot).title.isEmpty());
        EXPECT_TRUE(rig.st().queue.at(slot).note.isEmpty());
    }
    EXPECT_TRUE(rig.list.left.contains(QStringLiteral("\r\n0//\r\n")));
    rig.settle();  // the snapshot is deleted by the show's writer
    EXPECT_FALSE(rig.home.exists(QStringLiteral("web/vemo/pr_list.db")));
}

TEST(Cycle, JukeboxRefillsOnlyOnceTheBarHasHidden)
{
    CycleRig rig;
    rig.player.finish();
    rig.st().jukeboxOn = true;
    rig.show->playback().startMonitor();

    // Before the bar first hid: nothing is announced and nothing reserved.
    rig.surface.texts.clear();
    rig.show->playback().onCheckerTick();
    EXPECT_TRUE(rig.surface.texts.isEmpty());
    EXPECT_EQ(rig.st().queue.count(), 0);
    EXPECT_FALSE(rig.show->playback().monitorRunning());

    rig.bar->onQuitTick();
    rig.randoms = {0.9};
    rig.show->playback().startMonitor();
    rig.show->playback().onCheckerTick();
    EXPECT_EQ(rig.surface.texts,
              (QStringList{QStringLiteral("予約がありません"), QStringLiteral("入力中 ＞ 99-9999　Press Enter!"),
                           QStringLiteral("受付(01) ＞ 10-0001 b")}));
    EXPECT_EQ(rig.st().queue.count(), 1);
    EXPECT_TRUE(rig.show->playback().monitorRunning());
    EXPECT_TRUE(rig.show->inputText().isEmpty());
    // The snapshot names the song the jukebox has just reserved.
    rig.settle();
    EXPECT_TRUE(rig.home.read(QStringLiteral("web/vemo/pr_list.db")).contains("100001/b"));

    // It starts after the usual interval.
    rig.show->playback().onCheckerTick();
    EXPECT_EQ(rig.barText(), QStringLiteral("５秒後に再生します...10-0001 b"));
    rig.show->playback().onMarginTick();
    EXPECT_EQ(rig.player.media, rig.songPath("b.mp4"));
}

// Takes the place of the setlist execution and records what the show hands over. It shows the
// contract of startEntry: the show leaves the entry at the head of the queue, and the runner takes
// it out itself.
class RecordingSetlist : public SetlistRunner {
public:
    void loadSetlist(SetlistHost&) override { ++loads; }
    void startEntry(SetlistHost& show) override
    {
        // The number must be read before takeHead, because taking the head moves the entry out of
        // slot 1 into slot 0.
        started << show.headEntry().number;
        show.takeHead();
    }
    bool entryRunning() const override { return false; }
    void stop() override {}
    int loads = 0;
    QList<int> started;
};

TEST(Cycle, SetlistEntriesGoToTheSetlistExecution)
{
    CycleRig rig;
    rig.st().catalogue.store(1000, QStringLiteral("SETLIST-PRINT"), "3", "1", "Hello");
    // Setlist numbers lie below 100000, which Enter refuses, so the entry is put in with reserve
    // instead of enter.
    rig.reserve(QStringLiteral("001000"));
    rig.enter(QStringLiteral("100000"));
    rig.player.finish();
    rig.show->playback().onCheckerTick();
    EXPECT_EQ(rig.barText(), QStringLiteral("Next ... Setlist information"));

    // Without a setlist execution the entry is taken out and the cycle goes on.
    rig.show->playback().onMarginTick();
    EXPECT_EQ(rig.st().queue.at(0).number, 1000);
    EXPECT_EQ(rig.st().queue.count(), 1);
    // The player still stands stopped from the hold, so this tick can schedule the song's interval
    // without another finish().
    rig.show->playback().onCheckerTick();
    EXPECT_EQ(rig.barText(), QStringLiteral("５秒後に再生します...10-0000 a"));

    CycleRig withRunner;
    RecordingSetlist runner;
    // The rig has already finished its first loading here, so the runner missed it. That is why
    // loads is 1, not 2, after Process_Load below.
    withRunner.show->setSetlistRunner(runner);
    withRunner.st().catalogue.store(1101, QStringLiteral("SETLIST-START"), "18", "30", QString());
    withRunner.reserve(QStringLiteral("001101"));
    withRunner.player.finish();
    withRunner.show->playback().onCheckerTick();
    // Removes the hold calls first; otherwise the check that the show plays nothing for a setlist
    // entry would find them.
    withRunner.calls();
    withRunner.show->playback().onMarginTick();
    EXPECT_EQ(runner.started, QList<int>{1101});
    EXPECT_EQ(withRunner.st().queue.at(0).number, 1101);
    EXPECT_EQ(withRunner.st().queue.count(), 0);
    EXPECT_TRUE(withRunner.calls().isEmpty());  // the show itself plays nothing

    // The setlist is loaded as the last step of the loading.
    withRunner.show->Process_Load();
    EXPECT_TRUE(waitUntilLoaded(*withRunner.show));
    EXPECT_EQ(runner.loads, 1);
}

TEST(Cycle, ASongThatCannotBePlayedIsDroppedAtOnceAndTheNextFollowsAfterTheInterval)
{
    CycleRig rig;
    rig.enter(QStringLiteral("100000"));
    rig.enter(QStringLiteral("100001"));
    rig.setNote(1, QStringLiteral(" (予約：ゆう)"));
    rig.player.finish();
    rig.show->playback().onCheckerTick();
    rig.show->playback().onMarginTick();
    rig.calls();
    ASSERT_EQ(rig.st().queue.at(0).number, 100000);

    rig.player.fail(vemo::player::PlaybackFailure::Missing);
    EXPECT_EQ(rig.barText(), QStringLiteral("再生できません ＞ 10-0000 a (予約：ゆう)（ファイルがありません）"));
    EXPECT_EQ(rig.surface.colour, colours::kRed);
    // Gone from slot 0, the list and the snapshot; the next entry waits in slot 1.
    EXPECT_TRUE(rig.st().queue.isFree(0));
    EXPECT_TRUE(rig.list.left.contains(QStringLiteral("\r\n0//\r\n1/10-0001/b\r\n")));
    rig.settle();
    EXPECT_EQ(rig.home.read(QStringLiteral("web/vemo/pr_list.db")), QByteArray("0////\r\n100001/b///\r\n"));
    EXPECT_TRUE(rig.calls().isEmpty());

    // The monitor schedules the interval at once; the error stays on the bar through it.
    rig.show->playback().onCheckerTick();
    EXPECT_EQ(rig.calls(), kHold);
    EXPECT_TRUE(rig.show->playback().intervalRunning());
    EXPECT_EQ(rig.barText(), QStringLiteral("再生できません ＞ 10-0000 a (予約：ゆう)（ファイルがありません）"));
    rig.show->playback().onMarginTick();
    EXPECT_EQ(rig.calls(), (QStringList{QStringLiteral("MediaFile ") + rig.songPath("b.mp4"), "Play"}));
    EXPECT_EQ(rig.barText(), QStringLiteral("再生 ＞ 10-0001 b"));

    // A report of a file the show no longer plays (the advertisement aside) changes nothing.
    const QStringList before = rig.surface.texts;
    rig.player.failureHandler(rig.songPath("a.mp4"), vemo::player::PlaybackFailure::Broken);
    EXPECT_EQ(rig.surface.texts, before);
    EXPECT_EQ(rig.st().queue.at(0).number, 100001);

    // The last song fails with the bar idle: the empty queue does not hide the error.
    rig.bar->onQuitTick();
    rig.player.fail(vemo::player::PlaybackFailure::NotMedia);
    rig.show->playback().onCheckerTick();
    EXPECT_EQ(rig.barText(), QStringLiteral("再生できません ＞ 10-0001 b（動画ファイルではありません）"));
    EXPECT_FALSE(rig.show->playback().monitorRunning());
    EXPECT_EQ(rig.calls(), kHold);
}

TEST(Cycle, AnAdvertisementThatCannotBePlayedIsToldOnceAndTheIntervalsGoOn)
{
    CycleRig rig;
    rig.enter(QStringLiteral("100000"));
    rig.player.fail(vemo::player::PlaybackFailure::Empty);  // the opening advertisement
    const QString told = QStringLiteral("エラー ＞ 広告動画を再生できません（ファイルが空です）：") +
                         vemo::platform::nativePath(rig.advert);
    EXPECT_EQ(rig.barText(), told);
    EXPECT_EQ(rig.surface.colour, colours::kRed);

    rig.show->playback().onCheckerTick();
    // The hold loads the same file again, so it fails again. The message isn't repeated: the
    // countdown stays on the bar and the text is found once among all those shown.
    rig.player.fail(vemo::player::PlaybackFailure::Empty);  // the held one
    EXPECT_EQ(rig.barText(), QStringLiteral("５秒後に再生します...10-0000 a"));
    rig.show->playback().onMarginTick();
    EXPECT_EQ(rig.player.media, rig.songPath("a.mp4"));
    EXPECT_EQ(rig.surface.texts.count(told), 1);
}

}  // namespace
