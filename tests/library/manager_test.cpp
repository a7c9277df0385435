// The library manager's rules without its window: what long work allows, and what it leaves.
#include <gtest/gtest.h>

#include <QFile>

#include "LibraryFixture.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "library/LibraryManager.h"
#include "library/MusicInfo.h"
#include "support/TestSupport.h"

using namespace vemo::library;
using Controls = LibraryManager::Controls;

namespace {

// The window's part: hooks a test sets for what the manager pushes.
struct WatchingView : LibraryView {
    std::function<void()> onState;
    std::function<void(const LibraryManager::ScanResult&)> onScanEnded;
    std::function<void(const vemo::Status&)> onWritten;  // the end of an export or a database build

    void showState(const LibraryManager::Shown&) override
    {
        if (onState)
            onState();
    }
    void jobEnding(LibraryManager::Work) override {}
    void scanEnded(const LibraryManager::ScanResult& result) override
    {
        if (onScanEnded)
            onScanEnded(result);
    }
    void searchEnded() override {}
    void exportEnded(const vemo::Status& written) override
    {
        if (onWritten)
            onWritten(written);
    }
    void buildEnded(const vemo::Status& written) override { exportEnded(written); }
};

LibraryContext contextFor(const vemo::test::TempHome& home, QString startMode)
{
    LibraryContext context;
    context.appFolder = home.path();
    context.setting = [startMode](int n) { return n == 3 ? startMode : QStringLiteral("1"); };
    context.progressIntervalMs = 0;
    return context;
}

// Waits until the running job has ended (false when it does not within the time).
bool settle(LibraryManager& manager)
{
    return vemo::test::waitFor([&] { return manager.work() == LibraryManager::Work::None; }, 20000);
}

// Runs a scan to its end and gives how it ended.
LibraryManager::ScanResult scanned(LibraryManager& manager, WatchingView& view)
{
    LibraryManager::ScanResult result;
    result.error = QStringLiteral("no end");
    auto before = view.onScanEnded;
    view.onScanEnded = [&](const LibraryManager::ScanResult& r) {
        result = r;
        if (before)
            before(r);
    };
    EXPECT_TRUE(manager.scan());
    EXPECT_TRUE(settle(manager));
    view.onScanEnded = before;
    return result;
}

// Runs a job to its end: the status it ended with, or nothing when it did not start.
template <typename Start>
std::optional<vemo::Status> ended(LibraryManager& manager, WatchingView& view, Start start)
{
    std::optional<vemo::Status> result;
    view.onWritten = [&result](const vemo::Status& s) { result = s; };
    if (!start())
        result.reset();
    else
        EXPECT_TRUE(settle(manager));
    view.onWritten = nullptr;
    return result;
}

std::optional<vemo::Status> exported(LibraryManager& manager, WatchingView& view)
{
    return ended(manager, view, [&] { return manager.exportSongList(); });
}

std::optional<vemo::Status> built(LibraryManager& manager, WatchingView& view)
{
    return ended(manager, view, [&] { return manager.buildDatabase(); });
}

// reload, exportList, buildDb, rename, resultsList, loading, searchShown
std::array<bool, 7> flags(const Controls& c)
{
    return {c.reload, c.exportList, c.buildDb, c.rename, c.resultsList, c.loading, c.searchShown};
}

}  // namespace

TEST(LibraryManager, ControlsFollowTheWork)
{
    vemo::test::TempHome home;
    vemo::test::writeSmallLibrary(home);
    WatchingView view;
    LibraryManager manager(view, contextFor(home, "1"));
    EXPECT_EQ(flags(manager.controls()), (std::array<bool, 7>{true, true, true, true, true, false, false}));

    // While the scan runs everything that would start other work is off and the panel shows.
    std::vector<std::array<bool, 7>> duringScan;
    view.onState = [&] {
        if (manager.work() == LibraryManager::Work::Scan)
            duringScan.push_back(flags(manager.controls()));
    };
    EXPECT_EQ(scanned(manager, view).end, LibraryManager::ScanEnd::Listed);
    ASSERT_FALSE(duringScan.empty());
    for (const auto& f : duringScan)
        EXPECT_EQ(f, (std::array<bool, 7>{false, false, false, false, false, true, false}));
    EXPECT_FALSE(manager.controls().reloading);
    EXPECT_EQ(manager.songList().rowCount(), 3);
    EXPECT_EQ(manager.caption(), QStringLiteral("保存済み楽曲一覧(3)"));

    // The results stand for the song list: nothing rebuilds it until the search closes, and the
    // database waits for the next complete scan.
    ASSERT_TRUE(manager.search(QStringLiteral("abc"), SearchFields{}));
    ASSERT_TRUE(settle(manager));
    EXPECT_EQ(manager.searchResults().numbers(), std::vector<int>{100000});
    EXPECT_EQ(flags(manager.controls()), (std::array<bool, 7>{false, false, false, true, true, false, true}));
    ASSERT_TRUE(manager.closeSearch(0));
    EXPECT_EQ(flags(manager.controls()), (std::array<bool, 7>{true, true, false, true, true, false, false}));
    EXPECT_EQ(manager.musicInfo(), shortBlankMusicInfo());
    ASSERT_TRUE(exported(manager, view).has_value());
    EXPECT_TRUE(manager.controls().buildDb);
}

TEST(LibraryManager, DatabaseBuildReportsPercentagesAndWritesWhatTheCommandWrites)
{
    vemo::test::TempHome home;
    vemo::test::writeSmallLibrary(home);
    WatchingView view;
    LibraryManager manager(view, contextFor(home, "1"));
    ASSERT_EQ(scanned(manager, view).end, LibraryManager::ScanEnd::Listed);
    QStringList titles;
    view.onState = [&] { titles << manager.windowTitle(); };
    const std::optional<vemo::Status> written = built(manager, view);
    ASSERT_TRUE(written && written->ok());
    EXPECT_EQ(titles, (QStringList{"DB構築...0%", "DB構築...33%", "DB構築...66%", "DB構築...100%", "楽曲管理"}));
    const QByteArray fromManager = home.read("system/run.db");

    vemo::catalogue::SongCatalogue songs;
    ASSERT_TRUE(vemo::catalogue::load_file(songs, home.path(), 1).ok());
    QFile::remove(home.path("system/run.db"));
    ASSERT_TRUE(vemo::catalogue::writeCatalogueDatabase(songs, home.path()).ok());
    EXPECT_EQ(home.read("system/run.db"), fromManager);
}

TEST(LibraryManager, ScanFailuresStayLoadingOrClose)
{
    vemo::test::TempHome home;
    vemo::test::writeSmallLibrary(home);
    home.write(QStringLiteral("movies/Anime/[110001]stray.mp4"), "");  // prefix 11 is "J&<Pop>"
    LibraryContext context = contextFor(home, "1");
    context.setting = [](int) { return QStringLiteral("0"); };  // update-time order reads fixed numbers
    WatchingView view;
    LibraryManager manager(view, context);
    const LibraryManager::ScanResult failed = scanned(manager, view);
    EXPECT_EQ(failed.end, LibraryManager::ScanEnd::Failed);
    EXPECT_TRUE(failed.error.contains(QStringLiteral("楽曲番号とフォルダが一致しません")));
    EXPECT_EQ(flags(manager.controls()), (std::array<bool, 7>{false, false, false, false, false, true, false}));
    EXPECT_FALSE(manager.scan());
    EXPECT_FALSE(manager.search({}, SearchFields{}));
    EXPECT_FALSE(exported(manager, view).has_value());

    home.write(QStringLiteral("movies/Anime/[000123]bad.mp4"), "");
    WatchingView outOfRangeView;
    LibraryManager outOfRange(outOfRangeView, context);
    EXPECT_EQ(scanned(outOfRange, outOfRangeView).end, LibraryManager::ScanEnd::Closing);
}

// After the database, the media analysis runs in the background: the window goes on, the end
// lists the songs that could not be decoded, and what was measured is in the analysis file.
TEST(LibraryManager, DatabaseBuildStartsTheAnalysisWhichListsTheUndecodableSongs)
{
    vemo::test::TempHome home;
    home.mkdir(QStringLiteral("movies/Anime"));
    ASSERT_TRUE(QFile::copy(vemo::test::fixturePath("media/clip1s.mp4"), home.path("movies/Anime/[100001]good.mp4")));
    home.write(QStringLiteral("movies/Anime/[100002]broken.mp4"), "not a video");
    WatchingView view;
    LibraryManager manager(view, contextFor(home, "1"));
    ASSERT_EQ(scanned(manager, view).end, LibraryManager::ScanEnd::Listed);
    ASSERT_TRUE(built(manager, view)->ok());
    EXPECT_TRUE(manager.analysisRunning());
    EXPECT_TRUE(manager.idle());  // the window's other work goes on
    EXPECT_FALSE(manager.startAnalysis());  // one at a time
    ASSERT_TRUE(vemo::test::waitFor([&] {
        manager.pollAnalysis();
        return !manager.analysisRunning();
    }, 30000));
    const QString info = manager.musicInfo();
    EXPECT_TRUE(info.startsWith(QStringLiteral("★音量測定: 完了（測定 2 曲"))) << info.toStdString();
    // Its song number and file name, and the reason.
    QString number;
    for (int n : manager.catalogue().occupiedNumbers())
        if (manager.catalogue().fileName(n).endsWith(QStringLiteral("broken.mp4")))
            number = QStringLiteral("%1").arg(n);
    EXPECT_TRUE(info.contains(QStringLiteral("デコードできない曲: 1\r\n[") + number + QStringLiteral("] [100002]broken.mp4: 開けません")))
        << info.toStdString();
    EXPECT_FALSE(info.contains(QStringLiteral("good.mp4")));
    const QByteArray file = home.read("system/analysis.tsv");
    EXPECT_TRUE(file.contains("movies/Anime/[100001]good.mp4\t")) << file.toStdString();
    EXPECT_TRUE(file.contains("movies/Anime/[100002]broken.mp4\t")) << file.toStdString();

    // Again with nothing changed: nothing to measure, the broken song still listed.
    ASSERT_TRUE(manager.startAnalysis());
    ASSERT_TRUE(vemo::test::waitFor([&] {
        manager.pollAnalysis();
        return !manager.analysisRunning();
    }, 30000));
    EXPECT_TRUE(manager.musicInfo().startsWith(QStringLiteral("★音量測定: 完了（測定 0 曲、変更なし 2 曲）")))
        << manager.musicInfo().toStdString();
    EXPECT_TRUE(manager.musicInfo().contains(QStringLiteral("[100002]broken.mp4: ")));
}

// The loading texts of a real scan, in the order the window shows them: phase 1 counts the files
// of each folder after its first, phase 2 the percentage before each numbered file.
TEST(LibraryManager, ScanShowsEveryProgressTextInOrder)
{
    vemo::test::TempHome home;
    for (const char* name : {"a1", "a2", "a3"})
        home.write(QStringLiteral("movies/01_A/%1.mp4").arg(QLatin1String(name)), "x");
    for (const char* name : {"b1", "b2"})
        home.write(QStringLiteral("movies/02_B/%1.mp4").arg(QLatin1String(name)), "x");
    WatchingView view;
    LibraryManager manager(view, contextFor(home, "1"));
    QStringList shown;
    view.onState = [&] {
        if (shown.isEmpty() || shown.last() != manager.loadingText())
            shown << manager.loadingText();
    };
    ASSERT_EQ(scanned(manager, view).end, LibraryManager::ScanEnd::Listed);
    const QString head = QStringLiteral("Now Loading...\r\n");
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Now Loading..."), head + "(1/2) 1counts", head + "(1/2) 2counts", head + "(1/2) 1counts",
                                  head + "(2/2) 20.0%", head + "(2/2) 40.0%", head + "(2/2) 60.0%",
                                  head + "(2/2) 80.0%", head + "(2/2) 100.0%"}))
        << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(manager.songList().rowCount(), 5);
}

// One job at a time: while a job runs every other start is refused and changes nothing.
TEST(LibraryManager, ASecondJobIsRefusedWhileOneRuns)
{
    vemo::test::TempHome home;
    vemo::test::writeSmallLibrary(home);
    WatchingView view;
    LibraryManager manager(view, contextFor(home, "1"));
    ASSERT_EQ(scanned(manager, view).end, LibraryManager::ScanEnd::Listed);

    const struct {
        const char* name;
        std::function<bool()> start;
        LibraryManager::Work work;
    } jobs[] = {
        {"scan", [&] { return manager.scan(); }, LibraryManager::Work::Scan},
        {"search", [&] { return manager.search(QStringLiteral("a"), SearchFields{}); }, LibraryManager::Work::Search},
        {"export", [&] { return manager.exportSongList(); }, LibraryManager::Work::Export},
        {"build", [&] { return manager.buildDatabase(); }, LibraryManager::Work::Build},
    };
    for (const auto& running : jobs) {
        ASSERT_TRUE(running.start()) << running.name;
        EXPECT_EQ(manager.work(), running.work) << running.name;
        EXPECT_FALSE(manager.idle()) << running.name;
        for (const auto& other : jobs)
            EXPECT_FALSE(other.start()) << other.name << " while " << running.name;
        EXPECT_FALSE(manager.closeSearch(0)) << running.name;
        EXPECT_EQ(manager.work(), running.work) << running.name;
        ASSERT_TRUE(settle(manager)) << running.name;
        if (running.work == LibraryManager::Work::Search) {
            ASSERT_TRUE(manager.closeSearch(0));
        }
    }
    EXPECT_EQ(manager.songList().rowCount(), 3);
    EXPECT_EQ(manager.caption(), QStringLiteral("保存済み楽曲一覧(3)"));
    EXPECT_TRUE(home.exists("list.html"));
    EXPECT_TRUE(home.exists("system/run.db"));
}

// Stopping the work (the window closes) ends a scan early and waits for its thread: no end
// signal, no message, and the manager can scan again afterwards.
TEST(LibraryManager, StoppingAScanEndsItSilently)
{
    vemo::test::TempHome home;
    for (int f = 0; f < 4; ++f)
        for (int i = 0; i < 500; ++i)
            home.write(QStringLiteral("movies/%1_F/song%2.mp4").arg(f).arg(i), "");
    WatchingView view;
    LibraryManager manager(view, contextFor(home, "0"));
    int ends = 0;
    view.onScanEnded = [&](const LibraryManager::ScanResult&) { ++ends; };
    bool stopped = false;
    view.onState = [&] {
        // At the first progress text, from the manager's thread as the window's close would.
        if (!stopped && manager.loadingText().contains(QStringLiteral("(1/2)"))) {
            stopped = true;
            manager.stopWork();
        }
    };
    ASSERT_TRUE(manager.scan());
    ASSERT_TRUE(settle(manager));
    ASSERT_TRUE(stopped);
    vemo::test::runFor(100);  // nothing of the stopped scan arrives later
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(manager.songList().rowCount(), 0);
    EXPECT_FALSE(manager.scanFailed());

    view.onState = nullptr;
    EXPECT_EQ(scanned(manager, view).end, LibraryManager::ScanEnd::Listed);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(manager.songList().rowCount(), 2000);
}
