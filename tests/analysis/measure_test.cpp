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
};

class MeasureTable : public ::testing::TestWithParam<ClipCase> {};

TEST_P(MeasureTable, AgreesWithFfmpegsEbur128Filter)
{
    const ClipCase& c = GetParam();
    TempHome home;
    const QString path = home.path(QLatin1String(c.name));
    ASSERT_TRUE(runFfmpeg(c.ffmpegArgs + QStringList{path}));
    const auto reference = ffmpegLoudness(path);
    ASSERT_TRUE(reference);

    const Measurement m = measure(path);
    ASSERT_EQ(m.outcome, Measurement::Outcome::Measured) << m.reason.toStdString();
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
        // Mono (counted once, as the filter counts it).
        ClipCase{"mono.wav", lavfi(toneSource(-20, 4, 1)), 4},
        // Pink noise with a picture: only the audio is decoded.
        ClipCase{"noise.mp4",
                 lavfi("anoisesrc=color=pink:amplitude=0.3:d=4:r=48000:seed=5") +
                     lavfi("testsrc=size=320x240:rate=25:d=4") +
                     QStringList{"-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-shortest"},
                 4},
        // 5.1 pink noise: the surround channels weigh more. (White noise would make the two true
        // peaks differ by up to a decibel: the meters oversample with different filters.)
        ClipCase{"surround.wav",
                 lavfi("anoisesrc=color=pink:amplitude=0.05:d=4:r=48000:seed=3") +
                     QStringList{"-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0"},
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
