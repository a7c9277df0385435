// The measurement of generated clips against FFmpeg's own ebur128 filter, and the files that
// cannot be measured.
#include <QFile>
#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

#include "ClipMaker.h"
#include "analysis/MediaMeasure.h"
#include "platform/FileOps.h"
#include "support/TestSupport.h"

using vemo::analysis::Measurement;
using vemo::analysis::measureMediaFile;
using vemo::test::ffmpegLoudness;
using vemo::test::runFfmpeg;
using vemo::test::TempHome;
using vemo::test::toneSource;

namespace {

Measurement measure(const QString& path) { return measureMediaFile(vemo::platform::fileSystemPath(path)); }

struct ClipCase {
    const char* name;       // file name (its extension picks the format)
    QStringList ffmpegArgs; // inputs and filters before the output name
    double seconds;
    vemo::player::AudioLayout layout = vemo::player::AudioLayout::Stereo;  // the show's speakers
};

class MeasureTable : public ::testing::TestWithParam<ClipCase> {};

TEST_P(MeasureTable, AgreesWithFfmpegsEbur128Filter)
{
    const ClipCase& c = GetParam();
    TempHome home;
    const QString path = home.path(QLatin1String(c.name));
    ASSERT_TRUE(runFfmpeg(c.ffmpegArgs + QStringList{path}));
    // Measured as mixed to the speakers: stereo as libmpv mixes it; the 5.1 cases are 5.1 files.
    const bool stereo = c.layout == vemo::player::AudioLayout::Stereo;
    const auto reference = ffmpegLoudness(path, stereo ? QString::fromLatin1(vemo::test::kStereoMix) : QString());
    ASSERT_TRUE(reference);

    const Measurement m = measureMediaFile(vemo::platform::fileSystemPath(path), nullptr, c.layout);
    ASSERT_EQ(m.outcome, Measurement::Outcome::Measured) << m.reason.toStdString();
    EXPECT_EQ(m.layout, stereo ? QByteArray("stereo") : QByteArray("5.1"));
    EXPECT_EQ(m.track, 1);
    ASSERT_EQ(m.tracks.size(), 1u);
    EXPECT_NEAR(m.loudness, reference->integrated, 0.5) << c.name;
    EXPECT_NEAR(m.truePeak, reference->truePeak, 0.5) << c.name;
    EXPECT_NEAR(m.duration, c.seconds, 0.1) << c.name;
}

QStringList lavfi(const QString& source) { return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}; }

INSTANTIATE_TEST_SUITE_P(
    Clips, MeasureTable,
    ::testing::Values(
        // Tones at three levels, in three containers and codecs.
        ClipCase{"tone-30.wav", lavfi(toneSource(-30, 4)), 4},
        ClipCase{"tone-20.flac", lavfi(toneSource(-20, 4)), 4},
        ClipCase{"tone-10.m4a", lavfi(toneSource(-10, 4)) + QStringList{"-c:a", "aac", "-b:a", "192k"}, 4},
        // Mono, as the two speakers play it.
        ClipCase{"mono.wav", lavfi(toneSource(-20, 4, 1)), 4},
        // Pink noise with a picture: only the audio is decoded.
        ClipCase{"noise.mp4",
                 lavfi("anoisesrc=color=pink:amplitude=0.3:d=4:r=48000:seed=5") +
                     lavfi("testsrc=size=320x240:rate=25:d=4") +
                     QStringList{"-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-shortest"},
                 4},
        // 5.1 pink noise, on stereo speakers (its downmix) and on a 5.1 rig (where the surround
        // channels weigh more). (White noise would make the two true peaks differ by up to a
        // decibel: the meters oversample with different filters.)
        ClipCase{"surround.wav",
                 lavfi("anoisesrc=color=pink:amplitude=0.05:d=4:r=48000:seed=3") +
                     QStringList{"-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0"},
                 4},
        ClipCase{"surround-on-5.1.wav",
                 lavfi("anoisesrc=color=pink:amplitude=0.05:d=4:r=48000:seed=3") +
                     QStringList{"-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0"},
                 4, vemo::player::AudioLayout::Surround51},
        // 7.1 and 5.0, each channel its own tone.
        ClipCase{"seven.wav",
                 lavfi("aevalsrc=0.1*sin(2*PI*440*t)|0.1*sin(2*PI*550*t)|0.1*sin(2*PI*660*t)|0.1*sin(2*PI*60*t)|"
                       "0.1*sin(2*PI*770*t)|0.1*sin(2*PI*880*t)|0.1*sin(2*PI*990*t)|0.1*sin(2*PI*1100*t):c=7.1:s=48000:d=4"),
                 4},
        ClipCase{"five.flac",
                 lavfi("aevalsrc=0.1*sin(2*PI*440*t)|0.1*sin(2*PI*550*t)|0.1*sin(2*PI*660*t)|0.1*sin(2*PI*770*t)|"
                       "0.1*sin(2*PI*880*t):c=5.0:s=48000:d=4"),
                 4},
        // A quiet tone with a short loud burst: the true peak is the burst's.
        ClipCase{"peak.wav",
                 lavfi(toneSource(-30, 4)) + lavfi("aevalsrc=0.9*sin(2*PI*3000*t)|0.9*sin(2*PI*3000*t):s=48000:d=0.02") +
                     QStringList{"-filter_complex", "[1]adelay=2000|2000[b];[0][b]amix=inputs=2:normalize=0"},
                 4}),
    [](const ::testing::TestParamInfo<ClipCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
        return name.toStdString();
    });

TEST(Measure, EveryAudioTrackAndTheOneThatPlays)
{
    // Two tracks 24 LU apart; the second has the higher bitrate, which FFmpeg's own choice of a
    // "best" stream prefers. The track that plays is the first marked default, else the first.
    struct Case {
        const char* what;
        QStringList dispositions;
        int playing;
    };
    const Case cases[] = {
        {"both default", {"-disposition:a:0", "default", "-disposition:a:1", "default"}, 1},
        {"only the second default", {"-disposition:a:0", "0", "-disposition:a:1", "default"}, 2},
        {"neither default", {"-disposition:a:0", "0", "-disposition:a:1", "0"}, 1},
    };
    TempHome home;
    for (const Case& c : cases) {
        const QString path = home.path(QStringLiteral("two.mkv"));
        ASSERT_TRUE(runFfmpeg(lavfi(toneSource(-30, 4)) + lavfi(toneSource(-6, 4)) +
                              QStringList{"-map", "0", "-map", "1", "-c:a", "aac", "-b:a:0", "96k", "-b:a:1", "256k"} +
                              c.dispositions + QStringList{path}));
        const Measurement m = measure(path);
        ASSERT_EQ(m.outcome, Measurement::Outcome::Measured) << c.what;
        ASSERT_EQ(m.tracks.size(), 2u) << c.what;
        EXPECT_EQ(m.track, c.playing) << c.what;
        for (int t = 0; t < 2; ++t) {
            const auto reference = ffmpegLoudness(path, QString::fromLatin1(vemo::test::kStereoMix), t);
            ASSERT_TRUE(reference);
            EXPECT_TRUE(m.tracks[size_t(t)].measured);
            EXPECT_NEAR(m.tracks[size_t(t)].loudness, reference->integrated, 0.5) << c.what << " track " << t + 1;
        }
        EXPECT_EQ(m.loudness, m.tracks[size_t(c.playing - 1)].loudness) << c.what;
        EXPECT_EQ(m.truePeak, m.tracks[size_t(c.playing - 1)].truePeak) << c.what;
    }
}

TEST(Measure, SilenceHasNoLoudnessAndTheFilesThatCannotBeMeasuredSayWhy)
{
    TempHome home;
    const QString silence = home.path("silence.wav");
    ASSERT_TRUE(runFfmpeg(lavfi("anullsrc=r=48000:cl=stereo") + QStringList{"-t", "3", silence}));
    const Measurement quiet = measure(silence);
    EXPECT_EQ(quiet.outcome, Measurement::Outcome::Measured);
    EXPECT_FALSE(quiet.hasLoudness());
    EXPECT_NEAR(quiet.duration, 3, 0.1);

    const QString mute = home.path("mute.mp4");
    ASSERT_TRUE(runFfmpeg(lavfi("testsrc=size=160x120:rate=25:d=2") + QStringList{"-c:v", "libx264", "-preset", "ultrafast", mute}));
    const Measurement noAudio = measure(mute);
    EXPECT_EQ(noAudio.outcome, Measurement::Outcome::NoAudio);
    EXPECT_NEAR(noAudio.duration, 2, 0.1);

    const Measurement garbage = measure(vemo::test::fixturePath("media/garbage.mp4"));
    EXPECT_EQ(garbage.outcome, Measurement::Outcome::Failed);
    EXPECT_FALSE(garbage.reason.isEmpty());

    const Measurement missing = measure(home.path("nothing-here.mp4"));
    EXPECT_EQ(missing.outcome, Measurement::Outcome::Failed);
    EXPECT_FALSE(missing.reason.isEmpty());

    // Cut short in the middle: what was read is measured.
    const QString whole = home.path("whole.wav");
    ASSERT_TRUE(runFfmpeg(lavfi(toneSource(-20, 4)) + QStringList{whole}));
    QFile::resize(whole, QFile(whole).size() / 2);
    const Measurement cut = measure(whole);
    EXPECT_EQ(cut.outcome, Measurement::Outcome::Measured);
    EXPECT_NEAR(cut.loudness, -20, 0.5);

    std::atomic_bool cancel{true};
    EXPECT_EQ(measureMediaFile(vemo::platform::fileSystemPath(whole), &cancel).outcome,
              Measurement::Outcome::Cancelled);
}

}  // namespace
