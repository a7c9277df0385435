// The levelling gain (target, peak limit, unmeasured), the player's settings for it, and songs
// played through the real libmpv with its audio written to a file (ao=pcm).
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>

#include "ClipMaker.h"
#include "analysis/AnalysisStore.h"
#include "analysis/Levelling.h"
#include "analysis/MediaMeasure.h"
#include "platform/FileOps.h"
#include "player/MpvPlayer.h"
#include "player/PlayerConfig.h"
#include "support/TestSupport.h"

using namespace vemo::analysis;
using vemo::player::MpvPlayer;
using vemo::player::PlayerConfig;
using vemo::player::PlayState;
using vemo::test::runFfmpeg;
using vemo::test::TempHome;
using vemo::test::toneSource;

namespace {

QStringList lavfi(const QString& source) { return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}; }

Measurement measured(double loudness, double peak)
{
    Measurement m;
    m.outcome = Measurement::Outcome::Measured;
    m.loudness = loudness;
    m.truePeak = peak;
    m.duration = 180;
    return m;
}

TEST(LevellingGain, ReachesTheTargetUnlessThePeakWouldPassMinusOneDbtp)
{
    struct Case {
        const char* what;
        Measurement m;
        double target;
        double gain;
    };
    Measurement failed;
    failed.outcome = Measurement::Outcome::Failed;
    Measurement noAudio;
    noAudio.outcome = Measurement::Outcome::NoAudio;
    const Case cases[] = {
        {"loud master turned down", measured(-8, 0.5), -18, -10},
        {"already at the target", measured(-18, -6), -18, 0},
        {"quiet song raised with room to spare", measured(-26, -12), -18, 8},
        {"quiet song raised up to the peak ceiling", measured(-26, -4), -18, 3},
        {"peak exactly at the ceiling after the gain", measured(-24, -7), -18, 6},
        {"another target", measured(-20, -10), -14, 6},
        {"peak already above the ceiling, song at the target", measured(-18, 0.3), -18, -1.3},
        {"digital silence", measured(-HUGE_VAL, -HUGE_VAL), -18, 0},
        {"no audio", noAudio, -18, 0},
        {"undecodable", failed, -18, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(levellingGain(c.m, c.target), c.gain, 1e-9) << c.what;
}

TEST(LevellingGain, PlayerSettingsAndTheAudioFilter)
{
    const PlayerConfig defaults = PlayerConfig::parse(QString());
    EXPECT_TRUE(defaults.levelling);
    EXPECT_EQ(defaults.loudnessTarget, -18);
    const PlayerConfig set = PlayerConfig::parse(QStringLiteral("[player]\nlevelling=no\nloudness_target=-23\n"));
    EXPECT_FALSE(set.levelling);
    EXPECT_EQ(set.loudnessTarget, -23);
    for (const char* wrong : {"loudness_target=0", "loudness_target=-60", "loudness_target=loud"})
        EXPECT_EQ(PlayerConfig::parse(QStringLiteral("[player]\n") + QLatin1String(wrong)).loudnessTarget, -18) << wrong;
    // The default file names both switches.
    const PlayerConfig written = PlayerConfig::parse(PlayerConfig::defaultFileText());
    EXPECT_TRUE(written.levelling);
    EXPECT_EQ(written.loudnessTarget, -18);

    EXPECT_EQ(MpvPlayer::gainFilter(-3.456), QByteArray("lavfi=[volume=-3.46dB]"));
    EXPECT_EQ(MpvPlayer::gainFilter(7), QByteArray("lavfi=[volume=7.00dB]"));
    EXPECT_EQ(MpvPlayer::gainFilter(0), QByteArray());
    EXPECT_EQ(MpvPlayer::gainFilter(std::nan("")), QByteArray());
}

TEST(LevellingIndexTest, GivesTheGainOfTheMeasuredVersionOnly)
{
    TempHome home;
    home.write("movies/01_A/song.mp4", "not really a video");
    home.mkdir("system");
    const QString song = home.path("movies/01_A/song.mp4");
    LevellingIndex index(home.path(), -18);
    EXPECT_EQ(index.gainFor(song), 0);  // no analysis file yet

    AnalysisStore store;
    store.put({*currentFileKey(home.path(), song), measured(-12, -2)});
    ASSERT_TRUE(store.save(home.path()));
    EXPECT_DOUBLE_EQ(index.gainFor(song), -6);  // read again once the file exists

    home.write("movies/01_A/song.mp4", "changed since it was measured");
    home.touch("movies/01_A/song.mp4", QDateTime::currentDateTime().addSecs(120));
    EXPECT_EQ(index.gainFor(song), 0);
    EXPECT_EQ(index.gainFor(home.path("movies/01_A/missing.mp4")), 0);
}

// Plays the file to its end through the player with its audio going to a WAV file, and measures
// that file.
Measurement playThrough(const QString& clip, double gain, const QString& wav, double volume = 100)
{
    {
        MpvPlayer player(MpvPlayer::Output::PcmFile, nullptr, MpvPlayer::HardwareDecoding::Off, wav);
        EXPECT_TRUE(player.isReady()) << player.errorText().toStdString();
        player.setGainLookup([&](const QString& path) {
            EXPECT_EQ(path, clip);
            return gain;
        });
        player.setVolume(volume);
        player.setMediaFile(clip);
        player.play();
        EXPECT_TRUE(vemo::test::waitFor([&] { return player.position() > 0.5; }, 20000));
        EXPECT_TRUE(vemo::test::waitFor([&] { return player.playState() == PlayState::Stopped; }, 60000));
        EXPECT_NEAR(player.currentGain(), gain, 0.01);
    }  // the WAV file is complete once the player is gone
    return measureMediaFile(vemo::platform::fileSystemPath(wav));
}

TEST(LevellingThroughLibmpv, PlaysEveryClipAtTheTargetWithoutPassingTheCeiling)
{
    TempHome home;
    struct Clip {
        const char* name;
        QStringList args;
    };
    const Clip clips[] = {
        {"loud.m4a", lavfi(toneSource(-10, 3)) + QStringList{"-c:a", "aac", "-b:a", "192k"}},
        {"quiet.wav", lavfi("anoisesrc=color=pink:amplitude=0.02:d=3:r=44100") + QStringList{"-ac", "2"}},
        // A quiet tone with a loud burst: the ceiling holds the gain back.
        {"burst.wav", lavfi(toneSource(-30, 3)) + lavfi("aevalsrc=0.9*sin(2*PI*3000*t)|0.9*sin(2*PI*3000*t):s=48000:d=0.02") +
                          QStringList{"-filter_complex", "[1]adelay=1500|1500[b];[0][b]amix=inputs=2:normalize=0"}},
    };
    for (const Clip& c : clips) {
        const QString clip = home.path(QLatin1String(c.name));
        ASSERT_TRUE(runFfmpeg(c.args + QStringList{clip}));
        const Measurement in = measureMediaFile(vemo::platform::fileSystemPath(clip));
        ASSERT_TRUE(in.hasLoudness()) << c.name;
        const double gain = levellingGain(in, -18);
        const Measurement out = playThrough(clip, gain, home.path(QLatin1String(c.name) + QLatin1String(".out.wav")));
        ASSERT_TRUE(out.hasLoudness()) << c.name << ": " << out.reason.toStdString();
        // At the target, or as close as the ceiling lets it come.
        EXPECT_NEAR(out.loudness, in.loudness + gain, 1.0) << c.name;
        if (in.truePeak + (-18 - in.loudness) <= kPeakCeiling) {
            EXPECT_NEAR(out.loudness, -18, 1.0) << c.name;
        }
        EXPECT_LE(out.truePeak, kPeakCeiling + 0.2) << c.name;
    }
}

TEST(LevellingThroughLibmpv, TheOperatorsVolumeActsOnTopOfTheGain)
{
    TempHome home;
    const QString clip = home.path("loud.wav");
    ASSERT_TRUE(runFfmpeg(lavfi(toneSource(-10, 2)) + QStringList{clip}));
    // libmpv's volume is cubic: 50 % is -18.06 dB.
    const Measurement out = playThrough(clip, -8, home.path("out.wav"), 50);
    ASSERT_TRUE(out.hasLoudness());
    EXPECT_NEAR(out.loudness, -18 - 18.06, 1.0);
}

}  // namespace
