// system/analysis.tsv: its format, and the incremental update of a library (a changed, a renamed,
// a removed and an undecodable file).
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <thread>

#include "ClipMaker.h"
#include "analysis/AnalysisRun.h"
#include "analysis/AnalysisStore.h"
#include "catalogue/CatalogueScan.h"
#include "support/TestSupport.h"

using namespace vemo::analysis;
using vemo::test::runFfmpeg;
using vemo::test::TempHome;
using vemo::test::toneSource;

namespace {

QStringList lavfi(const QString& source) { return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source}; }

TEST(AnalysisStoreFile, KeepsBytesPathsAndEveryOutcomeAndDropsOnlyBrokenLines)
{
    AnalysisStore store;
    Measurement ok;
    ok.outcome = Measurement::Outcome::Measured;
    ok.loudness = -23.456;
    ok.truePeak = -0.5;
    ok.duration = 201.5;
    Measurement silent = ok;
    silent.loudness = silent.truePeak = -HUGE_VAL;
    Measurement mute;
    mute.outcome = Measurement::Outcome::NoAudio;
    mute.duration = 12;
    // Three tracks, the second plays, the third could not be decoded.
    Measurement tracks = ok;
    tracks.layout = "5.1";
    tracks.track = 2;
    tracks.loudness = -31.25;
    tracks.truePeak = -9.5;
    tracks.tracks = {{true, -20.5, -3.25}, {true, -31.25, -9.5}, {}};
    Measurement bad;
    bad.outcome = Measurement::Outcome::Failed;
    bad.reason = QStringLiteral("開けません（Invalid data\tfound）");
    // A name from a Windows disk (no UTF-8), a TAB, a percent sign and a line break in names.
    const QByteArray cp932 = QByteArray("movies/\x83\x41\x83\x6A\x83\x81/a%\tb\n.mp4");
    store.put({{cp932, 1234, 1700000000123456789LL}, ok});
    store.put({{"movies/x/silent.mp4", 1, 2}, silent});
    store.put({{"movies/x/mute.mp4", 3, 4}, mute});
    store.put({{"system/default.mp4", 5, 6}, bad});
    store.put({{"movies/x/tracks.mkv", 7, 8}, tracks});

    QByteArray bytes = store.serialize();
    bytes += "movies/x/broken.mp4\t12\tnot-a-time\tok\t-1\t-1\t1\t\r\n";  // dropped
    bytes += "movies/x/short.mp4\t12\r\n";                                // dropped
    // The track that plays must be one of the tracks, with the line's own figures.
    bytes += "movies/x/t1.mkv\t1\t2\tok\t-20.00\t-3.00\t1.000\t\tstereo\t3\t-20.00/-3.00\r\n";
    bytes += "movies/x/t2.mkv\t1\t2\tok\t-20.00\t-3.00\t1.000\t\tstereo\t1\t-21.00/-3.00\r\n";
    bytes += "movies/x/t3.mkv\t1\t2\tok\t-20.00\t-3.00\t1.000\t\tquad\t1\t-20.00/-3.00\r\n";
    const AnalysisStore back = AnalysisStore::parse(bytes);
    ASSERT_EQ(back.size(), 5);
    const Measurement& t = back.find("movies/x/tracks.mkv")->measurement;
    EXPECT_EQ(t.layout, QByteArray("5.1"));
    EXPECT_EQ(t.track, 2);
    ASSERT_EQ(t.tracks.size(), 3u);
    EXPECT_DOUBLE_EQ(t.tracks[0].loudness, -20.5);
    EXPECT_DOUBLE_EQ(t.tracks[0].truePeak, -3.25);
    EXPECT_TRUE(t.tracks[1].measured);
    EXPECT_FALSE(t.tracks[2].measured);
    EXPECT_DOUBLE_EQ(t.loudness, -31.25);
    const AnalysisEntry* e = back.findCurrent({cp932, 1234, 1700000000123456789LL});
    ASSERT_NE(e, nullptr);
    EXPECT_NEAR(e->measurement.loudness, -23.46, 0.006);
    EXPECT_NEAR(e->measurement.truePeak, -0.5, 0.006);
    EXPECT_NEAR(e->measurement.duration, 201.5, 0.001);
    EXPECT_EQ(back.findCurrent({cp932, 1234, 1700000000123456788LL}), nullptr);  // another version
    EXPECT_FALSE(back.find("movies/x/silent.mp4")->measurement.hasLoudness());
    EXPECT_EQ(back.find("movies/x/mute.mp4")->measurement.outcome, Measurement::Outcome::NoAudio);
    EXPECT_EQ(back.find("system/default.mp4")->measurement.reason, bad.reason);
    // Written again it is the same file: nothing changes when nothing did.
    EXPECT_EQ(back.serialize(), store.serialize());
    // Saved into an application folder that has no system folder yet, and read back.
    TempHome home;
    ASSERT_TRUE(store.save(home.path()));
    EXPECT_EQ(AnalysisStore::load(home.path()).value().serialize(), store.serialize());

    // The first version of the file is still read: one track, no layout.
    const AnalysisStore first = AnalysisStore::parse(
        "# vemo media analysis 1\r\nmovies/x/old.mp4\t10\t20\tok\t-12.50\t-1.50\t180.000\t\r\n"
        "movies/x/gone.mp4\t10\t20\tfailed\t-\t-\t-\t%E9%96%8B\r\n");
    ASSERT_EQ(first.size(), 2);
    const Measurement& old = first.find("movies/x/old.mp4")->measurement;
    EXPECT_DOUBLE_EQ(old.loudness, -12.5);
    EXPECT_TRUE(old.layout.isEmpty());
    EXPECT_EQ(old.track, 0);
    EXPECT_FALSE(measuredFor(old, vemo::player::AudioLayout::Stereo));  // to be measured again
    EXPECT_TRUE(measuredFor(first.find("movies/x/gone.mp4")->measurement, vemo::player::AudioLayout::Stereo));
    // ... and written in the current version, it reads the same.
    EXPECT_DOUBLE_EQ(AnalysisStore::parse(first.serialize()).find("movies/x/old.mp4")->measurement.loudness, -12.5);
    EXPECT_EQ(AnalysisStore::parse(first.serialize()).serialize(), first.serialize());
    EXPECT_TRUE(measuredFor(t, vemo::player::AudioLayout::Surround51));
    EXPECT_FALSE(measuredFor(t, vemo::player::AudioLayout::Stereo));

    // Another format (or none): everything is measured again.
    EXPECT_EQ(AnalysisStore::parse("# something else\r\n" + store.serialize().mid(25)).size(), 0);
}

class IncrementalUpdate : public ::testing::Test {
protected:
    void SetUp() override
    {
        home.mkdir("system");
        home.mkdir("movies/01_A");
        ASSERT_TRUE(QFile::copy(vemo::test::fixturePath("media/ad1s.mp4"), home.path("system/default.mp4")));
        ASSERT_TRUE(tone("movies/01_A/[100001]changed.wav", -20));
        ASSERT_TRUE(tone("movies/01_A/[100002]renamed.wav", -30));
        ASSERT_TRUE(tone("movies/01_A/[100003]removed.wav", -25));
        ASSERT_TRUE(QFile::copy(vemo::test::fixturePath("media/garbage.mp4"), home.path("movies/01_A/[100004]broken.mp4")));
    }
    bool tone(const char* relative, double lufs)
    {
        return runFfmpeg(lavfi(toneSource(lufs, 2)) + QStringList{home.path(QLatin1String(relative))});
    }
    // Plans and measures on two threads; the plan, and the store as saved.
    std::pair<AnalysisPlan, AnalysisStore> update()
    {
        vemo::catalogue::SongCatalogue catalogue;
        EXPECT_TRUE(vemo::catalogue::load_file(catalogue, home.path(), 0));
        AnalysisStore store = AnalysisStore::load(home.path()).value();
        AnalysisPlan plan = planAnalysis(catalogue, home.path(), store);
        AnalysisRunner runner(home.path(), store);
        runner.setMeasureFunction([](const QByteArray& p, const std::atomic_bool* c, vemo::player::AudioLayout l) { return measureMediaFile(p, c, l); });
        int reports = 0;
        EXPECT_TRUE(runner.run(plan, 2, nullptr, [&](const AnalysisProgress&) { ++reports; }));
        EXPECT_EQ(runner.lastProgress().done, int(plan.toMeasure.size()));
        EXPECT_GE(reports, 1);
        return {plan, AnalysisStore::load(home.path()).value()};
    }
    static double loudness(const AnalysisStore& store, const char* relative)
    {
        const AnalysisEntry* e = store.find(QByteArray(relative));
        return e ? e->measurement.loudness : 999;
    }

    TempHome home;
};

TEST_F(IncrementalUpdate, MeasuresOnlyWhatIsNewOrChanged)
{
    auto [first, store] = update();
    EXPECT_EQ(first.files, 5);  // four songs and the advertisement
    EXPECT_EQ(first.toMeasure.size(), 5u);
    EXPECT_EQ(store.size(), 5);
    EXPECT_NEAR(loudness(store, "movies/01_A/[100001]changed.wav"), -20, 0.5);
    EXPECT_NEAR(loudness(store, "movies/01_A/[100002]renamed.wav"), -30, 0.5);
    const AnalysisEntry* broken = store.find("movies/01_A/[100004]broken.mp4");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->measurement.outcome, Measurement::Outcome::Failed);
    EXPECT_FALSE(broken->measurement.reason.isEmpty());
    EXPECT_EQ(store.find("system/default.mp4")->measurement.outcome, Measurement::Outcome::Measured);

    // Nothing changed: nothing measured, the file stays as it was.
    const QByteArray before = home.read("system/analysis.tsv");
    auto [second, unchanged] = update();
    EXPECT_TRUE(second.toMeasure.empty());
    EXPECT_EQ(second.upToDate, 5);  // the undecodable file is not tried again either
    EXPECT_EQ(home.read("system/analysis.tsv"), before);

    // One file changed (same name, new content and time), one renamed, one removed.
    ASSERT_TRUE(tone("movies/01_A/[100001]changed.wav", -10));
    home.touch("movies/01_A/[100001]changed.wav", QDateTime::currentDateTime().addSecs(60));
    ASSERT_TRUE(QDir(home.path("movies/01_A")).rename("[100002]renamed.wav", "[100005]new name.wav"));
    ASSERT_TRUE(QFile::remove(home.path("movies/01_A/[100003]removed.wav")));
    auto [third, after] = update();
    ASSERT_EQ(third.toMeasure.size(), 1u);
    EXPECT_EQ(third.toMeasure[0].number, 100001);
    EXPECT_EQ(third.renamed, 1);
    EXPECT_EQ(third.dropped, 1);
    EXPECT_EQ(after.size(), 4);
    EXPECT_NEAR(loudness(after, "movies/01_A/[100001]changed.wav"), -10, 0.5);
    EXPECT_NEAR(loudness(after, "movies/01_A/[100005]new name.wav"), -30, 0.5);
    EXPECT_EQ(after.find("movies/01_A/[100002]renamed.wav"), nullptr);
    EXPECT_EQ(after.find("movies/01_A/[100003]removed.wav"), nullptr);

    // The show's speakers changed to 5.1: every measured file is measured again for them; the
    // undecodable one is not.
    vemo::catalogue::SongCatalogue catalogue;
    ASSERT_TRUE(vemo::catalogue::load_file(catalogue, home.path(), 0));
    AnalysisStore copy = after;
    const AnalysisPlan surround = planAnalysis(catalogue, home.path(), copy, vemo::player::AudioLayout::Surround51);
    EXPECT_EQ(surround.toMeasure.size(), 3u);
    EXPECT_EQ(surround.upToDate, 1);
}

TEST_F(IncrementalUpdate, AnInterruptedRunKeepsWhatWasMeasured)
{
    vemo::catalogue::SongCatalogue catalogue;
    ASSERT_TRUE(vemo::catalogue::load_file(catalogue, home.path(), 0));
    AnalysisStore store;
    AnalysisPlan plan = planAnalysis(catalogue, home.path(), store);
    ASSERT_EQ(plan.toMeasure.size(), 5u);
    std::atomic_bool cancel{false};
    AnalysisRunner runner(home.path(), store);
    // Ctrl+C while the second file is measured: that one is dropped, the first is kept.
    int calls = 0;
    runner.setMeasureFunction([&](const QByteArray& path, const std::atomic_bool* stop, vemo::player::AudioLayout) {
        if (++calls == 2) {
            cancel.store(true);
            for (int i = 0; i < 5000 && !stop->load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return measureMediaFile(path, stop);
    });
    EXPECT_TRUE(runner.run(plan, 1, &cancel, {}));
    const int done = runner.lastProgress().done;
    EXPECT_EQ(done, 1);
    EXPECT_EQ(calls, 2);
    const AnalysisStore saved = AnalysisStore::load(home.path()).value();
    EXPECT_EQ(saved.size(), done);
    // The next run measures the rest only.
    AnalysisStore again = saved;
    EXPECT_EQ(int(planAnalysis(catalogue, home.path(), again).toMeasure.size()), 5 - done);
}

}  // namespace
