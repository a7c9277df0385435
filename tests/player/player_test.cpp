// MpvPlayer with the real libmpv (no picture, no sound) on the tiny committed clips.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <mpv/client.h>

#include "player/MpvPlayer.h"
#include "support/TestSupport.h"
#include "support/WindowsNames.h"

using vemo::test::runFor;
using vemo::test::waitFor;

using vemo::player::MpvPlayer;
using vemo::player::PlayState;
using vemo::test::fixturePath;

namespace {

QString media(const char* name) { return fixturePath(QStringLiteral("media/") + QLatin1String(name)); }

// Each test gets its own fixture object and so a new player, and no file, volume or handler
// carries over from one test to the next.
class PlayerTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so a libmpv that did not start is
    // reported by its own error text and not by a row of timeouts.
    void SetUp() override { ASSERT_TRUE(player.isReady()) << player.errorText().toStdString(); }

    // Waits until the file is open and its first frame decoded.
    bool waitOpen(const MpvPlayer& p) { return waitFor([&] { return p.isOpen(); }); }

    MpvPlayer player;
};

TEST_F(PlayerTest, SettingTheFileHoldsItStoppedOnItsFirstFrame)
{
    EXPECT_EQ(player.playState(), PlayState::Stopped);  // nothing loaded yet
    const QString path = media("clip2s.mp4");
    player.setMediaFile(path);
    EXPECT_EQ(player.mediaFile(), path);
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    ASSERT_TRUE(waitOpen(player));
    // Time has to pass after the opening, because a file that was wrongly left running would show
    // it only by its position moving on.
    runFor(400);
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    EXPECT_LT(player.position(), 0.05);  // did not move on
}

TEST_F(PlayerTest, PlayPauseResumeStop)
{
    player.setMediaFile(media("clip2s.mp4"));
    player.play();
    // The state has to change with the call itself: nothing here waits for the file to open.
    EXPECT_EQ(player.playState(), PlayState::Playing);
    ASSERT_TRUE(waitFor([&] { return player.position() > 0.3; }));
    EXPECT_EQ(player.playState(), PlayState::Playing);

    player.pause();
    EXPECT_EQ(player.playState(), PlayState::Paused);
    // Read after the pause, so it is the point for both checks below: the position stays within
    // 0.05 s of it while held, and play has to go at least 0.2 s past it.
    const double held = player.position();
    runFor(300);
    EXPECT_EQ(player.playState(), PlayState::Paused);
    EXPECT_NEAR(player.position(), held, 0.05);

    player.play();  // resumes where it was held
    EXPECT_EQ(player.playState(), PlayState::Playing);
    ASSERT_TRUE(waitFor([&] { return player.position() > held + 0.2; }));
    EXPECT_EQ(player.playState(), PlayState::Playing);

    player.stop();
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    // Stop keeps the file loaded on its first frame.
    ASSERT_TRUE(waitFor([&] { return player.position() < 0.05; }));
    // Playback that went on after the return to the start would show in this time.
    runFor(300);
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    EXPECT_LT(player.position(), 0.05);
    // Stopping is not unloading; only an empty file name closes the file.
    EXPECT_TRUE(player.isOpen());
}

TEST_F(PlayerTest, PauseOnAStoppedPlayerChangesNothing)
{
    player.setMediaFile(media("clip1s.mp4"));
    player.pause();
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    // The ignored pause must leave nothing behind that would hold back this play.
    player.play();
    EXPECT_EQ(player.playState(), PlayState::Playing);
}

TEST_F(PlayerTest, NaturalEndReadsStoppedAndPlayStartsAgainFromTheBeginning)
{
    player.setMediaFile(media("clip1s.mp4"));
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.playState() == PlayState::Stopped; }));
    // Unlike stop, which goes back to the start, a natural end leaves the position near the full
    // second of the clip.
    EXPECT_GT(player.position(), 0.8);  // holds its last frame
    runFor(300);
    EXPECT_EQ(player.playState(), PlayState::Stopped);

    player.play();
    EXPECT_EQ(player.playState(), PlayState::Playing);
    // The position stood above 0.8 at the end, so a value below 0.5 shows that play went back to
    // the beginning.
    ASSERT_TRUE(waitFor([&] { return player.position() < 0.5; }));
    runFor(200);  // the old end must not be read again as the new end
    EXPECT_EQ(player.playState(), PlayState::Playing);
    // The second end has to be noticed as well, so the end detection must be ready again after
    // each start.
    ASSERT_TRUE(waitFor([&] { return player.playState() == PlayState::Stopped; }));
}

TEST_F(PlayerTest, ReplayRestartsFromTheBeginning)
{
    player.setMediaFile(media("clip2s.mp4"));
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > 0.8; }));
    player.stop();
    player.play();
    EXPECT_EQ(player.playState(), PlayState::Playing);
    // Above 0 shows that the file is running again, and below 0.5 that it began from the start and
    // not from the 0.8 s where it was stopped.
    ASSERT_TRUE(waitFor([&] { return player.position() > 0 && player.position() < 0.5; }));
    EXPECT_EQ(player.playState(), PlayState::Playing);
}

TEST_F(PlayerTest, LoadAndHoldLeavesTheHeldFileStopped)
{
    player.setMediaFile(media("clip1s.mp4"));
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > 0.3; }));

    const QString ad = media("ad1s.mp4");
    // The next four calls follow each other without a wait, so play and stop can both come before
    // the file is open. The last call must decide what happens once it is.
    player.stop();
    player.setMediaFile(ad);
    player.play();
    player.stop();
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    EXPECT_EQ(player.mediaFile(), ad);
    ASSERT_TRUE(waitOpen(player));
    runFor(1500);  // longer than the advertisement: it must not have played on
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    EXPECT_LT(player.position(), 0.05);
}

TEST_F(PlayerTest, MissingOrBrokenFilesEndStopped)
{
    // One path leads to no file, the other to a file that is there but does not load, and both
    // have to end the same way.
    const QString cases[] = {QStringLiteral("/nonexistent/folder/song.mp4"), media("garbage.mp4")};
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        player.setMediaFile(path);
        EXPECT_EQ(player.mediaFile(), path);  // passed on unchecked, read back as set
        player.play();
        // The failure is learned only after play has returned, so it is waited for.
        ASSERT_TRUE(waitFor([&] { return player.loadFailed(); }));
        EXPECT_EQ(player.playState(), PlayState::Stopped);
        EXPECT_EQ(player.mediaFile(), path);
        // Neither call may disturb the failed state or drop the file name, which play needs for
        // its next try.
        player.pause();
        player.stop();
        player.play();  // tries again, fails again
        ASSERT_TRUE(waitFor([&] { return player.loadFailed(); }));
        EXPECT_EQ(player.playState(), PlayState::Stopped);
    }
    // The player is still usable afterwards.
    player.setMediaFile(media("clip1s.mp4"));
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > 0.2; }));
    EXPECT_EQ(player.playState(), PlayState::Playing);
}

// Every failed attempt is reported once, after the player reads Stopped, with what is wrong.
TEST_F(PlayerTest, FailuresAreReportedWithTheirReason)
{
    vemo::test::TempHome home;
    home.write(QStringLiteral("empty.mp4"), QByteArray());
    home.write(QStringLiteral("text.mp4"), QByteArray("not a video, only a few words of text\n").repeated(200));
    QList<QPair<QString, vemo::player::PlaybackFailure>> reports;
    player.setFailureHandler([&](const QString& path, vemo::player::PlaybackFailure reason) {
        // Checked inside the handler, which pins the order: the state is already Stopped when the
        // report comes.
        EXPECT_EQ(player.playState(), PlayState::Stopped);
        reports.append({path, reason});
    });
    using vemo::player::PlaybackFailure;
    const struct {
        QString path;
        PlaybackFailure reason;
    } cases[] = {
        {home.path(QStringLiteral("missing.mp4")), PlaybackFailure::Missing},
        {home.path(QStringLiteral("empty.mp4")), PlaybackFailure::Empty},
        {home.path(QStringLiteral("text.mp4")), PlaybackFailure::NotMedia},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Emptied for each case, so the count below covers this file alone.
        reports.clear();
        player.setMediaFile(c.path);
        player.play();
        ASSERT_TRUE(waitFor([&] { return !reports.isEmpty(); }, 5000));
        // Leaves time for a second report to arrive, since the check is for exactly one and not at
        // least one.
        runFor(200);
        ASSERT_EQ(reports.size(), 1);
        EXPECT_EQ(reports.first().first, c.path);
        // Compared as int so that a mismatch prints readable numbers.
        EXPECT_EQ(int(reports.first().second), int(c.reason));
    }
    // A file that plays is never reported.
    reports.clear();
    player.setMediaFile(media("clip1s.mp4"));
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > 0.2; }));
    EXPECT_TRUE(reports.isEmpty());
    // The handler holds a reference to the local list, while the player belongs to the fixture and
    // outlives this body. It is taken off before the list goes.
    player.setFailureHandler({});
}

// "Begun" is libmpv's word that the file set last is open and its playback started: never for a
// file that cannot be played, and not yet for a file just set.
TEST_F(PlayerTest, OnlyAFileThePlayerOpenedAndStartedReadsBegun)
{
    EXPECT_FALSE(player.fileBegun());
    for (const char* broken : {"garbage.mp4", "missing.mp4"}) {
        SCOPED_TRACE(broken);
        player.setMediaFile(media(broken));
        player.play();
        ASSERT_TRUE(waitFor([&] { return player.loadFailed(); }));
        runFor(300);
        EXPECT_FALSE(player.fileBegun());
    }
    player.setMediaFile(media("clip1s.mp4"));
    EXPECT_FALSE(player.fileBegun());
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.fileBegun(); }));
    ASSERT_TRUE(waitFor([&] { return player.playState() == PlayState::Stopped; }, 5000));
    EXPECT_TRUE(player.fileBegun());  // it stays begun at its end
    player.setMediaFile(media("garbage.mp4"));
    EXPECT_FALSE(player.fileBegun());
}

TEST_F(PlayerTest, AFailureOfTheFileBeforeDoesNotMarkTheNextOne)
{
    // The next file is set without waiting, so the news of this failure can arrive when the other
    // one is already current. It must be matched to the file it belongs to.
    player.setMediaFile(media("garbage.mp4"));
    player.setMediaFile(media("clip2s.mp4"));
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > 0.3; }));
    EXPECT_FALSE(player.loadFailed());
    EXPECT_EQ(player.playState(), PlayState::Playing);
}

TEST_F(PlayerTest, NamesAreTakenLiterally)
{
    // File names reach libmpv as they are: no shell, no option parsing, no protocol prefixes.
    vemo::test::TempHome home;
    QFile clip(media("clip1s.mp4"));
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QByteArray bytes = clip.readAll();
    // Each name would mean something else if it were interpreted: quotes and $(x) to a shell,
    // "--vo=x.mp4" to an option parser, "http:" as a protocol, and "-" as standard input.
    const QString names[] = {QStringLiteral("曲 'a' \"b\" ;$(x) ～.mp4"), QStringLiteral("--vo=x.mp4"),
                             QStringLiteral("http:"), QStringLiteral("-")};
    // The relative names only work from inside the temporary folder. The current folder belongs to
    // the whole process, so it is put back for the tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.path()));
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        home.write(name, bytes);
        for (const QString& path : {home.path(name), name}) {  // full and relative
            player.setMediaFile(path);
            player.play();
            // EXPECT and not ASSERT, because leaving the function here would skip putting the
            // current folder back.
            EXPECT_TRUE(waitFor([&] { return player.position() > 0.1; }));
            EXPECT_EQ(player.playState(), PlayState::Playing);
            EXPECT_EQ(player.mediaFile(), path);
        }
    }
    QDir::setCurrent(previous);
}

TEST_F(PlayerTest, EmptyFileNameUnloads)
{
    player.setMediaFile(media("clip2s.mp4"));
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > 0.2; }));
    player.setMediaFile(QString());
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    // With no file there is nothing to start, so play must not turn the state to Playing.
    player.play();
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    // The state changes at once, but the closing of the file may take a moment longer.
    ASSERT_TRUE(waitFor([&] { return !player.isOpen(); }));
}

TEST_F(PlayerTest, VolumeIsClampedToZeroToHundred)
{
    struct Case {
        double set;
        int expected;
    };
    // Values are clamped to the range and rounded to a whole number: 130 gives 100, 64.6 gives 65
    // and 9.4 gives 9.
    const Case cases[] = {{50, 50}, {-10, 0}, {0, 0}, {100, 100}, {130, 100}, {64.6, 65}, {9.4, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        player.setVolume(c.set);
        EXPECT_EQ(player.volume(), c.expected);
        double inMpv = -1;
        // Asks libmpv itself, so a volume that the player only remembered and never passed on
        // would fail.
        ASSERT_GE(mpv_get_property(player.handle(), "volume", MPV_FORMAT_DOUBLE, &inMpv), 0);
        EXPECT_NEAR(inMpv, c.expected, 0.5);
    }
    player.setVolume(std::nan(""));
    // A value that is not a number is ignored, which leaves the 9 from the last row, set as 9.4.
    EXPECT_EQ(player.volume(), 9);
}

TEST_F(PlayerTest, VisibilityGoesToTheSurface)
{
    std::vector<bool> seen;
    player.setVisibilityHandler([&](bool visible) { seen.push_back(visible); });
    player.setVisible(false);
    EXPECT_FALSE(player.isVisible());
    player.setVisible(true);
    EXPECT_TRUE(player.isVisible());
    // One call for each change, in order, with the new state.
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

// The setlist's waiting music: every 500 ms, when not playing, Stop then Play.
TEST_F(PlayerTest, TheLoopKeepsAShortSongGoing)
{
    player.setMediaFile(media("tone2s.mp3"));
    player.play();
    int restarts = 0;
    // Each tick adds either to this count or to the restarts, so together they make 14.
    int playingTicks = 0;
    double lastPosition = 0;
    int wraps = 0;
    for (int tick = 0; tick < 14; ++tick) {  // 7 seconds
        runFor(500);
        const double at = player.position();
        // A position more than 0.3 s behind the last tick's means the song began again, for
        // instance 1.9 and then 0.4. The margin keeps small jitter from counting.
        if (at + 0.3 < lastPosition)
            ++wraps;
        lastPosition = at;
        if (player.playState() != PlayState::Playing) {
            player.stop();
            player.play();
            ++restarts;
        } else {
            ++playingTicks;
        }
    }
    // A round is the 2 s song plus up to 0.5 s until a tick finds it stopped, so 7 seconds hold
    // about three. The limits leave room for a slow machine.
    EXPECT_GE(restarts, 2);
    EXPECT_LE(restarts, 4);
    EXPECT_GE(wraps, 2);
    EXPECT_GE(playingTicks, 9);
    EXPECT_EQ(player.playState(), PlayState::Playing);
}

// Uses no fixture, because the blocks decide when each player dies: the first while its clip is
// running, the second right after play, with no wait for the file to open.
TEST(PlayerLifetime, DestroyedWhilePlayingAndWhileLoading)
{
    {
        MpvPlayer p;
        p.setMediaFile(media("clip2s.mp4"));
        p.play();
        ASSERT_TRUE(waitFor([&] { return p.position() > 0.1; }));
    }
    {
        MpvPlayer p;
        p.setMediaFile(media("clip2s.mp4"));
        p.play();
    }
    // Runs what is still queued once both players are gone. A call that reached one of them would
    // touch freed memory.
    QCoreApplication::processEvents();  // a drain queued for a gone player must not run
    SUCCEED();
}

}  // namespace

// A song copied from a Windows disk: its folder and file names are CP932 bytes. The path comes
// as the text the listings show; the player opens the file by its real bytes and plays it.
TEST_F(PlayerTest, PlaysAFileWhoseNameIsCp932Bytes)
{
    vemo::test::TempHome home;
    vemo::test::WindowsNamedLibrary library(home, true);
    const QString path = home.path(vemo::test::WindowsNamedLibrary::openingFile());
    // Guards the premise: if the UTF-8 path existed, the player could open it directly and the
    // test would pass without finding the real bytes.
    ASSERT_FALSE(QFileInfo::exists(path));  // no file has these names in UTF-8
    player.setMediaFile(path);
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > 0.3; }));
    EXPECT_FALSE(player.loadFailed());
    EXPECT_EQ(player.playState(), PlayState::Playing);
    // The folder and library are locals and go before the fixture's player, so playback is stopped
    // first.
    player.stop();
}

// A file without video (sound only, or sound with a cover picture, which is not shown) reads as
// having no picture once it has opened; the card it shows is the one set before it was set.
TEST_F(PlayerTest, FilesWithoutVideoHaveNoPictureAndTheirOwnCard)
{
    const struct {
        const char* name;
        bool picture;
    } cases[] = {{"clip1s.mp4", true}, {"tone2s.mp3", false}, {"tone6s.m4a", false}, {"cover2s.mp3", false},
                 {"ad1s.mp4", true}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString card = QStringLiteral("10-000%1\nsong").arg(++n);
        player.setAudioCard(card);
        player.setMediaFile(media(c.name));
        EXPECT_TRUE(player.hasPicture());  // not known before it opens
        player.setAudioCard(QStringLiteral("for the next file"));
        ASSERT_TRUE(waitOpen(player));
        EXPECT_EQ(player.hasPicture(), c.picture);
        EXPECT_EQ(player.audioCard(), card);
        player.play();  // and it plays
        ASSERT_TRUE(waitFor([&] { return player.position() > 0.2; }));
    }
}

// A file cut in half whose header still states its whole length: it plays what it holds and ends
// by itself, without a failure, where its data ends; its container states the whole length.
TEST_F(PlayerTest, AFileCutShortEndsWhereItsDataEnds)
{
    int failures = 0;
    player.setFailureHandler([&](const QString&, vemo::player::PlaybackFailure) { ++failures; });
    player.setMediaFile(media("clip2s.mp4"));
    ASSERT_TRUE(waitOpen(player));
    EXPECT_NEAR(player.statedLength(), 2.0, 0.2);
    player.setMediaFile(media("cut12s.mp4"));
    EXPECT_EQ(player.statedLength(), 0);  // not open yet
    ASSERT_TRUE(waitOpen(player));
    EXPECT_NEAR(player.statedLength(), 12.0, 0.2);
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > 0.5; }));
    ASSERT_TRUE(waitFor([&] { return player.playState() == PlayState::Stopped; }, 15000));
    EXPECT_GT(player.position(), 3.0);
    EXPECT_LT(player.position(), 7.5);
    EXPECT_NEAR(player.statedLength(), 12.0, 0.2);
    runFor(300);
    EXPECT_EQ(failures, 0);
    EXPECT_FALSE(player.loadFailed());
    player.setFailureHandler({});
}
