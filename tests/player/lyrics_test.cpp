// Lyrics through the real libmpv: a song's own lyrics file, the subtitle track inside a file,
// nothing for what is no song, and the operator's switch.
#include <QProcess>
#include <mpv/client.h>
#include <gtest/gtest.h>

#include "player/MpvPlayer.h"
#include "support/TestSupport.h"

using vemo::player::FileLyrics;
using vemo::player::MpvPlayer;
using vemo::test::fixturePath;
using vemo::test::TempHome;
using vemo::test::waitFor;

namespace {

constexpr char kSrt[] = "1\r\n00:00:00,000 --> 00:00:05,000\r\nさくら さくら\r\n";

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-nostdin", "-y", "-loglevel", "error"} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "ffmpeg failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

struct LyricsRig {
    LyricsRig()
    {
        home.write("lyrics.srt", kSrt);
        // The clip with the same lines as a subtitle track inside, not marked as the default.
        ok = ffmpeg({"-i", fixturePath("media/clip2s.mp4"), "-i", home.path("lyrics.srt"), "-map", "0", "-map", "1",
                     "-c", "copy", "-c:s", "srt", "-disposition:s:0", "0", home.path("inside.mkv")}) &&
             // ... and marked as the default track, which libmpv would show by itself.
             ffmpeg({"-i", home.path("inside.mkv"), "-map", "0", "-c", "copy", "-disposition:s:0", "default",
                     home.path("advert.mkv")});
        player.setLyricsLookup([this](const QString& path) { return lookup(path); });
    }
    FileLyrics lookup(const QString& path) const
    {
        if (path.endsWith(QStringLiteral("advert.mkv")))
            return {};
        if (path.endsWith(QStringLiteral("clip2s.mp4")))
            return {true, home.path("lyrics.srt")};
        return {true, {}};
    }
    // Plays the file and, once it plays, waits for its line of lyrics (two seconds at most).
    QString lineOf(const QString& path)
    {
        player.setMediaFile(path);
        player.play();
        EXPECT_TRUE(waitFor([&] { return player.position() > 0.2; }));
        waitFor([&] { return !player.lyricsText().isEmpty(); }, 2000);
        return player.lyricsText();
    }

    TempHome home;
    bool ok = false;
    MpvPlayer player;
};

}  // namespace

TEST(Lyrics, ASongShowsItsLyricsFileOrTheTrackInsideAndNothingElseDoes)
{
    LyricsRig rig;
    ASSERT_TRUE(rig.ok && rig.player.isReady());
    EXPECT_EQ(rig.lineOf(fixturePath("media/clip2s.mp4")), QStringLiteral("さくら さくら"));
    // The track inside the file, though not marked as the default.
    EXPECT_EQ(rig.lineOf(rig.home.path("inside.mkv")), QStringLiteral("さくら さくら"));
    // The advertisement: no subtitles at all, though its file marks a default track.
    EXPECT_EQ(rig.lineOf(rig.home.path("advert.mkv")), QString());
    EXPECT_TRUE(waitFor([&] { return rig.player.position() > 0.5; }));
    EXPECT_EQ(rig.player.lyricsText(), QString());
}

TEST(Lyrics, HiddenByTheOperatorForThisSongAndTheNext)
{
    LyricsRig rig;
    ASSERT_TRUE(rig.ok && rig.player.isReady());
    EXPECT_EQ(rig.lineOf(rig.home.path("inside.mkv")), QStringLiteral("さくら さくら"));
    rig.player.setLyricsShown(false);
    EXPECT_FALSE(rig.player.lyricsShown());
    EXPECT_EQ(rig.player.lyricsText(), QString());
    char* visible = mpv_get_property_string(rig.player.handle(), "sub-visibility");
    ASSERT_NE(visible, nullptr);
    EXPECT_STREQ(visible, "no");
    mpv_free(visible);
    // The next song starts hidden too; shown again, its line is there.
    EXPECT_EQ(rig.lineOf(fixturePath("media/clip2s.mp4")), QString());
    rig.player.setLyricsShown(true);
    EXPECT_EQ(rig.player.lyricsText(), QStringLiteral("さくら さくら"));
}
