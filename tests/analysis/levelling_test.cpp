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

// One complete ffmpeg input. Lists from several calls can be joined, and the inputs are then
// numbered 0, 1 and so on in that order.
QStringList lavfi(const QString& source) { return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}; }

// A successful measurement with just the overall figures. Layout and tracks keep their defaults,
// which a later test uses as a measurement of the first version.
Measurement measured(double loudness, double peak)
{
    Measurement m;
    m.outcome = Measurement::Outcome::Measured;
    m.loudness = loudness;
    m.truePeak = peak;
    m.duration = 180;
    return m;
}

// The expected gain is the smallest of three values: target minus loudness, -1 minus true peak,
// and the cap, 15 dB by default. For the song at -26 LUFS with a peak of -4 dBTP these are 8, 3
// and 15, so it is raised by 3. The same rule can turn a song down: one already at -18 with a peak
// of 0.3 gets -1.3.
TEST(LevellingGain, ReachesTheTargetUnlessThePeakWouldPassMinusOneDbtp)
{
    struct Case {
        const char* what;
        Measurement m;
        double target;
        double gain;
    };
    // These two carry no usable loudness and must play unchanged, as must digital silence, whose
    // infinite distance from the target would otherwise run into the cap.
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
        {"far below the target: raised by the cap only", measured(-42, -30), -18, 15},
        {"just within the cap", measured(-32.5, -30), -18, 14.5},
        {"digital silence", measured(-HUGE_VAL, -HUGE_VAL), -18, 0},
        {"no audio", noAudio, -18, 0},
        {"undecodable", failed, -18, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(levellingGain(c.m, c.target), c.gain, 1e-9) << c.what;
    // The cap as player.ini sets it; it never raises a gain the target or the peak holds lower.
    EXPECT_NEAR(levellingGain(measured(-30, -20), -18, 6), 6, 1e-9);
    // Here the target asks for 12, the peak allows 3 and the cap 6, so the peak decides.
    EXPECT_NEAR(levellingGain(measured(-30, -4), -18, 6), 3, 1e-9);
    // A cap of 0 forbids raising only; turning down by 10 still goes through.
    EXPECT_NEAR(levellingGain(measured(-8, -2), -18, 0), -10, 1e-9);
}

TEST(LevellingGain, PlayerSettingsAndTheAudioFilter)
{
    // Empty text stands for a settings file that names nothing, so this pins the built-in
    // defaults.
    const PlayerConfig defaults = PlayerConfig::parse(QString());
    EXPECT_TRUE(defaults.levelling);
    EXPECT_EQ(defaults.loudnessTarget, -18);
    EXPECT_EQ(defaults.maxGain, 15);
    EXPECT_EQ(defaults.audioLayout, vemo::player::AudioLayout::Stereo);
    const PlayerConfig set = PlayerConfig::parse(
        QStringLiteral("[player]\nlevelling=no\nloudness_target=-23\nmax_gain=9.5\naudio_channels=5.1\n"));
    EXPECT_FALSE(set.levelling);
    EXPECT_EQ(set.loudnessTarget, -23);
    EXPECT_EQ(set.maxGain, 9.5);
    EXPECT_EQ(set.audioLayout, vemo::player::AudioLayout::Surround51);
    // The values are tried one at a time, two numbers out of range and one that is no number. Each
    // must leave the default rather than be clamped to the nearest limit.
    for (const char* wrong : {"loudness_target=0", "loudness_target=-60", "loudness_target=loud"})
        EXPECT_EQ(PlayerConfig::parse(QStringLiteral("[player]\n") + QLatin1String(wrong)).loudnessTarget, -18) << wrong;
    for (const char* wrong : {"max_gain=-3", "max_gain=41", "max_gain=lots"})
        EXPECT_EQ(PlayerConfig::parse(QStringLiteral("[player]\n") + QLatin1String(wrong)).maxGain, 15) << wrong;
    // 5.1 is set first because stereo is the default: without it, a parser that fell back to the
    // default could not be told from one that kept the earlier value.
    for (const char* wrong : {"audio_channels=7.1", "audio_channels=mono", "audio_channels="})
        EXPECT_EQ(PlayerConfig::parse(QStringLiteral("[player]\naudio_channels=5.1\n") + QLatin1String(wrong)).audioLayout,
                  vemo::player::AudioLayout::Surround51)
            << wrong;  // a value it does not know leaves the one before
    // The default file names every setting.
    const PlayerConfig written = PlayerConfig::parse(PlayerConfig::defaultFileText());
    EXPECT_TRUE(written.levelling);
    EXPECT_EQ(written.loudnessTarget, -18);
    EXPECT_EQ(written.maxGain, 15);
    EXPECT_TRUE(PlayerConfig::defaultFileText().contains(QStringLiteral("audio_channels=stereo")));

    // The filter text carries two decimals, so -3.456 is rounded to -3.46.
    EXPECT_EQ(MpvPlayer::gainFilter(-3.456), QByteArray("lavfi=[volume=-3.46dB]"));
    EXPECT_EQ(MpvPlayer::gainFilter(7), QByteArray("lavfi=[volume=7.00dB]"));
    // No gain and an undefined gain both give an empty filter, so no volume step is put into the
    // audio chain.
    EXPECT_EQ(MpvPlayer::gainFilter(0), QByteArray());
    EXPECT_EQ(MpvPlayer::gainFilter(std::nan("")), QByteArray());
}

// Follows one file through three states: not analysed, analysed, and changed afterwards. The
// content need not be playable, because the measurement is put into the store by hand and the
// index only has to match it to the file. The same index object is used throughout, so it must
// notice the analysis file appearing after its first answer.
TEST(LevellingIndexTest, GivesTheGainOfTheMeasuredVersionOnly)
{
    TempHome home;
    home.write("movies/01_A/song.mp4", "not really a video");
    home.mkdir("system");
    const QString song = home.path("movies/01_A/song.mp4");
    LevellingIndex index(home.path(), -18);
    EXPECT_EQ(index.gainFor(song), 0);  // no analysis file yet

    AnalysisStore store;
    // The key describes the file as it is now, so it must be taken before the file is rewritten
    // below. At -12 LUFS and -2 dBTP the target asks for -6 and the peak would allow 1, hence -6.
    store.put({*currentFileKey(home.path(), song), measured(-12, -2)});
    ASSERT_TRUE(store.save(home.path()));
    EXPECT_DOUBLE_EQ(index.gainFor(song), -6);  // read again once the file exists

    home.write("movies/01_A/song.mp4", "changed since it was measured");
    // Moves the modification time two minutes ahead, so that the change shows even where two quick
    // writes would get the same timestamp.
    home.touch("movies/01_A/song.mp4", QDateTime::currentDateTime().addSecs(120));
    EXPECT_EQ(index.gainFor(song), 0);
    EXPECT_EQ(index.gainFor(home.path("movies/01_A/missing.mp4")), 0);
}

// Checks what levelOf hands the player: the track to play, its gain, and a gain for each track in
// case another one is chosen. With target -18 and cap 15, the track at -30 LUFS gets 12 and the
// one at -6 gets -12. A measurement made for other speakers must yield track 0, no gain and an
// empty list, since its loudness belongs to a different mix.
TEST(LevellingIndexTest, TellsThePlayerTheTrackAndItsGainForTheShowsSpeakersOnly)
{
    using vemo::player::AudioLayout;
    // The overall figures repeat those of the track that plays. Track numbers count from 1 while
    // the list counts from 0, so track 1 is tracks[0].
    Measurement two = measured(-30, -20);
    two.layout = "stereo";
    two.track = 1;
    two.tracks = {{true, -30, -20}, {true, -6, -2}};
    Measurement second = two;
    second.track = 2;
    second.loudness = -6;
    second.truePeak = -2;
    Measurement undecodedTrack = two;
    // A default entry stands for a track without a loudness; it gets gain 0 but keeps its place,
    // so the list still lines up with the track numbers.
    undecodedTrack.tracks[1] = TrackLoudness{};
    Measurement surround = two;
    surround.layout = "5.1";
    // Without a layout it counts as measured for stereo: it gives 6 there and nothing on 5.1.
    // Track 0 means that no particular track is asked for.
    const Measurement firstVersion = measured(-24, -12);  // no layout, no tracks
    struct Case {
        const char* what;
        Measurement m;
        AudioLayout speakers;
        int track;
        double gain;
        std::vector<double> trackGains;
    };
    const Case cases[] = {
        {"two tracks, the first plays", two, AudioLayout::Stereo, 1, 12, {12, -12}},
        {"two tracks, the second plays", second, AudioLayout::Stereo, 2, -12, {12, -12}},
        {"a track that could not be decoded", undecodedTrack, AudioLayout::Stereo, 1, 12, {12, 0}},
        {"measured for other speakers", surround, AudioLayout::Stereo, 0, 0, {}},
        {"measured for these speakers", surround, AudioLayout::Surround51, 1, 12, {12, -12}},
        {"first version on stereo", firstVersion, AudioLayout::Stereo, 0, 6, {}},
        {"first version on 5.1", firstVersion, AudioLayout::Surround51, 0, 0, {}},
    };
    for (const Case& c : cases) {
        const vemo::player::AudioLevel level = levelOf(c.m, -18, 15, c.speakers);
        EXPECT_EQ(level.track, c.track) << c.what;
        EXPECT_NEAR(level.gain, c.gain, 1e-9) << c.what;
        EXPECT_EQ(level.trackGains, c.trackGains) << c.what;
    }
}

// Plays the file to its end through the player with its audio going to a WAV file, and measures
// that file.
Measurement playThrough(const QString& clip, double gain, const QString& wav, double volume = 100)
{
    {
        // The inner block bounds the player's life, and the measurement below depends on that.
        MpvPlayer player(MpvPlayer::Output::PcmFile, nullptr, MpvPlayer::HardwareDecoding::Off, wav);
        EXPECT_TRUE(player.isReady()) << player.errorText().toStdString();
        // Set before the media file so that the first load already finds it. The lambda refers to
        // this function's arguments, which outlive the player.
        player.setGainLookup([&](const QString& path) {
            EXPECT_EQ(path, clip);
            return gain;
        });
        player.setVolume(volume);
        player.setMediaFile(clip);
        player.play();
        // Playback must have moved on before Stopped can count as the end; a Stopped seen before
        // the start would prove nothing.
        EXPECT_TRUE(vemo::test::waitFor([&] { return player.position() > 0.5; }, 20000));
        EXPECT_TRUE(vemo::test::waitFor([&] { return player.playState() == PlayState::Stopped; }, 60000));
        EXPECT_NEAR(player.currentGain(), gain, 0.01);
    }  // the WAV file is complete once the player is gone
    return measureMediaFile(vemo::platform::fileSystemPath(wav));
}

// Runs the full chain on real files: make a clip, measure it, work out the gain, play it with that
// gain and measure what came out. The result is compared with the input's loudness plus the gain,
// which also covers clips that cannot reach the target.
TEST(LevellingThroughLibmpv, PlaysEveryClipAtTheTargetWithoutPassingTheCeiling)
{
    TempHome home;
    struct Clip {
        const char* name;
        QStringList args;
    };
    // In the last clip the burst is input 1, delayed by 1.5 seconds on both channels. normalize=0
    // keeps amix from scaling the inputs down, so the burst's peak stays near 0.9, about -0.9
    // dBFS, and leaves no room to raise the quiet tone.
    const Clip clips[] = {
        {"loud.m4a", lavfi(toneSource(-10, 3)) + QStringList{"-c:a", "aac", "-b:a", "192k"}},
        {"quiet.wav", lavfi("anoisesrc=color=pink:amplitude=0.2:d=3:r=44100") + QStringList{"-ac", "2"}},
        // So quiet that the cap holds the gain back.
        {"very-quiet.wav", lavfi("anoisesrc=color=pink:amplitude=0.02:d=3:r=44100") + QStringList{"-ac", "2"}},
        // A quiet tone with a loud burst: the ceiling holds the gain back.
        {"burst.wav", lavfi(toneSource(-30, 3)) + lavfi("aevalsrc=0.9*sin(2*PI*3000*t)|0.9*sin(2*PI*3000*t):s=48000:d=0.02") +
                          QStringList{"-filter_complex", "[1]adelay=1500|1500[b];[0][b]amix=inputs=2:normalize=0"}},
    };
    for (const Clip& c : clips) {
        const QString clip = home.path(QLatin1String(c.name));
        ASSERT_TRUE(runFfmpeg(c.args + QStringList{clip}));
        // The gain comes from the measured clip rather than the level asked for, because noise has
        // no level known beforehand and AAC encoding can shift one.
        const Measurement in = measureMediaFile(vemo::platform::fileSystemPath(clip));
        ASSERT_TRUE(in.hasLoudness()) << c.name;
        const double gain = levellingGain(in, -18);
        const Measurement out = playThrough(clip, gain, home.path(QLatin1String(c.name) + QLatin1String(".out.wav")));
        ASSERT_TRUE(out.hasLoudness()) << c.name << ": " << out.reason.toStdString();
        // At the target, or as close as the ceiling and the cap let it come.
        EXPECT_NEAR(out.loudness, in.loudness + gain, 1.0) << c.name;
        // Only a clip held back by neither the ceiling nor the cap must land on -18. The loud
        // tone, near -10 LUFS and -10 dBTP, needs -8 and ends with its peak near -18, so it is
        // checked here; a clip needing more than 15 is not.
        if (in.truePeak + (-18 - in.loudness) <= kPeakCeiling && -18 - in.loudness <= PlayerConfig::kDefaultMaxGain) {
            EXPECT_NEAR(out.loudness, -18, 1.0) << c.name;
        }
        EXPECT_LE(out.truePeak, kPeakCeiling + 0.2) << c.name;
    }
}

// The number of channels in a WAV file's header.
int wavChannels(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // In the usual WAV header, with the format chunk first, the channel count is in bytes 22 and
    // 23, low byte first: 6 and 0 give 6. The unsigned casts keep a high byte value from turning
    // negative. An unreadable or shorter file gives 0, which matches neither layout expected
    // below.
    const QByteArray head = f.read(24);
    return head.size() == 24 ? quint8(head[22]) | quint8(head[23]) << 8 : 0;
}

// Takes the gain the way the program does, from player.ini and a saved analysis, instead of a
// fixed lookup. Each clip is measured and played once for stereo and once for 5.1 speakers.
TEST(LevellingThroughLibmpv, EveryLayoutAndTheTrackThatPlaysComeOutAtTheTargetOnTheShowsSpeakers)
{
    TempHome home;
    home.mkdir("system");
    // Each channel gets its own pitch, 330, 440, 550 Hz and so on, so that channels mixed together
    // add as separate sounds and do not reinforce or cancel each other as equal waves would.
    const auto tones = [](const char* layout, int channels) {
        QStringList waves;
        for (int c = 0; c < channels; ++c)
            waves << QStringLiteral("0.05*sin(2*PI*%1*t)").arg(330 + 110 * c);
        return lavfi(QStringLiteral("aevalsrc=%1:c=%2:s=48000:d=3").arg(waves.join(u'|'), QLatin1String(layout)));
    };
    struct Clip {
        const char* name;
        QStringList args;
    };
    const Clip clips[] = {
        {"mono.wav", tones("mono", 1)},
        {"five-one.wav", tones("5.1", 6)},
        {"five.wav", tones("5.0", 5)},
        {"seven-one.wav", tones("7.1", 8)},
        // Both tracks default, 24 LU apart; the louder second one has the higher bitrate.
        {"two-tracks.mkv", lavfi(toneSource(-30, 3)) + lavfi(toneSource(-6, 3)) +
                               QStringList{"-map", "0", "-map", "1", "-c:a", "aac", "-b:a:0", "96k", "-b:a:1", "256k",
                                           "-disposition:a:0", "default", "-disposition:a:1", "default"}},
    };
    for (const Clip& c : clips)
        ASSERT_TRUE(runFfmpeg(c.args + QStringList{home.path(QLatin1String(c.name))})) << c.name;

    for (const auto layout : {vemo::player::AudioLayout::Stereo, vemo::player::AudioLayout::Surround51}) {
        const char* speakers = vemo::player::audioLayoutName(layout);
        // The player's constructor is not told the layout, so this file is how the choice reaches
        // it. It must be written before the player is made and levelling installed.
        home.write("system/player.ini", QByteArray("[player]\naudio_channels=") + speakers + "\n");
        // A new store for each layout, because the same clip measures differently when mixed for
        // other speakers.
        AnalysisStore store;
        for (const Clip& c : clips) {
            const QString clip = home.path(QLatin1String(c.name));
            store.put({*currentFileKey(home.path(), clip), measureMediaFile(vemo::platform::fileSystemPath(clip), nullptr, layout)});
        }
        // Saved before the players start, since installLevelling is given only the folder and not
        // this store.
        ASSERT_TRUE(store.save(home.path()));
        for (const Clip& c : clips) {
            const QString clip = home.path(QLatin1String(c.name));
            const QString wav = home.path(QLatin1String(c.name) + QLatin1String(".") + QLatin1String(speakers) + QLatin1String(".wav"));
            // Starts at a value no track has, and is filled inside the block because the player is
            // gone by the time it is checked.
            int track = -1;
            {
                MpvPlayer player(MpvPlayer::Output::PcmFile, nullptr, MpvPlayer::HardwareDecoding::Off, wav);
                ASSERT_TRUE(player.isReady());
                installLevelling(player, home.path());
                player.setMediaFile(clip);
                player.play();
                EXPECT_TRUE(vemo::test::waitFor([&] { return player.position() > 0.5; }, 20000)) << c.name;
                EXPECT_TRUE(vemo::test::waitFor([&] { return player.playState() == PlayState::Stopped; }, 60000)) << c.name;
                // For the two-track clip this also tells the tracks apart: the first needs about
                // 12, while the louder second would need about -12.
                EXPECT_GT(player.currentGain(), 0.5) << c.name;  // every clip lies below the target
                track = player.currentLevel().track;
            }
            EXPECT_EQ(track, 1) << c.name;
            // The channel count must follow the speakers and not the clip: the mono clip also
            // comes out with 2 or 6 channels.
            EXPECT_EQ(wavChannels(wav), layout == vemo::player::AudioLayout::Stereo ? 2 : 6) << c.name << " " << speakers;
            // Measured for the same layout it was played on, so that the figures describe what
            // those speakers would give.
            const Measurement out = measureMediaFile(vemo::platform::fileSystemPath(wav), nullptr, layout);
            ASSERT_TRUE(out.hasLoudness()) << c.name;
            // Unlike the clips of the earlier test, all of these must reach the target, so a clip
            // added here needs to be within 15 dB of it and have enough room below the ceiling.
            EXPECT_NEAR(out.loudness, -18, 1.0) << c.name << " on " << speakers;
            EXPECT_LE(out.truePeak, kPeakCeiling + 0.2) << c.name << " on " << speakers;
        }
    }
}

// Shows that the two adjustments add up: a tone at -10 LUFS with a gain of -8 reaches -18, and
// half volume takes it down to about -36. A player that let one setting replace the other would
// miss this by far more than the tolerance of 1.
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
