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

LibraryContext contextFor(const vemo::test::TempHome& home, QString startMode)
{
    LibraryContext context;
    context.appFolder = home.path();
    context.setting = [startMode](int n) { return n == 3 ? startMode : QStringLiteral("1"); };
    context.eventIntervalMs = 0;
    return context;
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
    LibraryManager manager(contextFor(home, "1"));
    EXPECT_EQ(flags(manager.controls()), (std::array<bool, 7>{true, true, true, true, true, false, false}));

    // While the scan runs everything that would start other work is off and the panel shows.
    std::vector<std::array<bool, 7>> duringScan;
    manager.changed = [&] {
        if (manager.work() == LibraryManager::Work::Scan)
            duringScan.push_back(flags(manager.controls()));
    };
    EXPECT_EQ(manager.scan().end, LibraryManager::ScanEnd::Listed);
    ASSERT_FALSE(duringScan.empty());
    for (const auto& f : duringScan)
        EXPECT_EQ(f, (std::array<bool, 7>{false, false, false, false, false, true, false}));
    EXPECT_FALSE(manager.controls().reloading);
    EXPECT_EQ(manager.songList().rowCount(), 3);
    EXPECT_EQ(manager.caption(), QStringLiteral("保存済み楽曲一覧(3)"));

    // The results stand for the song list: nothing rebuilds it until the search closes, and the
    // database waits for the next complete scan.
    ASSERT_TRUE(manager.search(QStringLiteral("abc"), SearchFields{}));
    EXPECT_EQ(manager.searchResults().numbers(), std::vector<int>{100000});
    EXPECT_EQ(flags(manager.controls()), (std::array<bool, 7>{false, false, false, true, true, false, true}));
    ASSERT_TRUE(manager.closeSearch(0));
    EXPECT_EQ(flags(manager.controls()), (std::array<bool, 7>{true, true, false, true, true, false, false}));
    EXPECT_EQ(manager.musicInfo(), shortBlankMusicInfo());
    ASSERT_TRUE(manager.exportSongList().has_value());
    EXPECT_TRUE(manager.controls().buildDb);
}

TEST(LibraryManager, DatabaseBuildReportsPercentagesAndWritesWhatTheCommandWrites)
{
    vemo::test::TempHome home;
    vemo::test::writeSmallLibrary(home);
    LibraryManager manager(contextFor(home, "1"));
    ASSERT_EQ(manager.scan().end, LibraryManager::ScanEnd::Listed);
    QStringList titles;
    manager.changed = [&] { titles << manager.windowTitle(); };
    const std::optional<vemo::Status> built = manager.buildDatabase();
    ASSERT_TRUE(built && built->ok());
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
    LibraryManager manager(context);
    const LibraryManager::ScanResult failed = manager.scan();
    EXPECT_EQ(failed.end, LibraryManager::ScanEnd::Failed);
    EXPECT_TRUE(failed.error.contains(QStringLiteral("楽曲番号とフォルダが一致しません")));
    EXPECT_EQ(flags(manager.controls()), (std::array<bool, 7>{false, false, false, false, false, true, false}));
    EXPECT_EQ(manager.scan().end, LibraryManager::ScanEnd::NotStarted);
    EXPECT_FALSE(manager.search({}, SearchFields{}));
    EXPECT_FALSE(manager.exportSongList().has_value());

    home.write(QStringLiteral("movies/Anime/[000123]bad.mp4"), "");
    LibraryManager outOfRange(context);
    EXPECT_EQ(outOfRange.scan().end, LibraryManager::ScanEnd::Closing);

    // A close request stops the scan at its next report, silently.
    vemo::test::TempHome clean;
    vemo::test::writeSmallLibrary(clean);
    LibraryManager closing(contextFor(clean, "1"));
    closing.changed = [&] { closing.requestClose(); };
    const LibraryManager::ScanResult stopped = closing.scan();
    EXPECT_EQ(stopped.end, LibraryManager::ScanEnd::Closing);
    EXPECT_TRUE(stopped.error.isEmpty());
}

// After the database, the media analysis runs in the background: the window goes on, the end
// lists the songs that could not be decoded, and what was measured is in the analysis file.
TEST(LibraryManager, DatabaseBuildStartsTheAnalysisWhichListsTheUndecodableSongs)
{
    vemo::test::TempHome home;
    home.mkdir(QStringLiteral("movies/Anime"));
    ASSERT_TRUE(QFile::copy(vemo::test::fixturePath("media/clip1s.mp4"), home.path("movies/Anime/[100001]good.mp4")));
    home.write(QStringLiteral("movies/Anime/[100002]broken.mp4"), "not a video");
    LibraryManager manager(contextFor(home, "1"));
    ASSERT_EQ(manager.scan().end, LibraryManager::ScanEnd::Listed);
    ASSERT_TRUE(manager.buildDatabase()->ok());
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
    LibraryManager manager(contextFor(home, "1"));
    QStringList shown;
    manager.changed = [&] {
        if (shown.isEmpty() || shown.last() != manager.loadingText())
            shown << manager.loadingText();
    };
    ASSERT_EQ(manager.scan().end, LibraryManager::ScanEnd::Listed);
    const QString head = QStringLiteral("Now Loading...\r\n");
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Now Loading..."), head + "(1/2) 1counts", head + "(1/2) 2counts", head + "(1/2) 1counts",
                                  head + "(2/2) 20.0%", head + "(2/2) 40.0%", head + "(2/2) 60.0%",
                                  head + "(2/2) 80.0%", head + "(2/2) 100.0%"}))
        << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(manager.songList().rowCount(), 5);
}
