#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "catalogue/SongCatalogue.h"
#include "library/MusicInfo.h"
#include "library/Rename.h"
#include "catalogue/CatalogueScan.h"
#include "support/TestSupport.h"
#include "support/WindowsNames.h"

using namespace vemo::library;

namespace {

struct RenameFixture : ::testing::Test {
    vemo::test::TempHome home;
    vemo::catalogue::SongCatalogue songs;
    void SetUp() override
    {
        songs.setMovieFolders({"Anime"});
        songs.store(100000, "Opening", "TV", "", "[100000]Opening【TV】.mp4");
        home.write("movies/Anime/[100000]Opening【TV】.mp4", "video");
        home.write("movies/Anime/Taken.mp4", "other");
    }
    QStringList files() const { return QDir(home.path("movies/Anime")).entryList(QDir::Files, QDir::Name); }
};

}  // namespace

TEST_F(RenameFixture, AsksWithTheBaseAndThePath)
{
    const RenameRequest r = renameRequest(songs, home.path(), 100000);
    EXPECT_EQ(r.base, QStringLiteral("[100000]Opening【TV】"));
    EXPECT_EQ(r.extension, ".mp4");
    EXPECT_EQ(r.folder, "Anime");
    EXPECT_EQ(r.prompt, QStringLiteral("「ファイル」名を入力してください。ファイル拡張子は自動付与されます\r\nBeforeName > ")
                            + home.path("movies/Anime/[100000]Opening【TV】.mp4"));
}

TEST_F(RenameFixture, RenamesInsideTheFolderAndReports)
{
    const RenameRequest r = renameRequest(songs, home.path(), 100000);
    const RenameOutcome out = renameSongFile(r, QStringLiteral("[100000]Ending【TV】｛short｝"));
    ASSERT_EQ(out.kind, RenameOutcome::Renamed) << out.text.toStdString();
    EXPECT_EQ(out.text, renameReport("Anime", "[100000]Opening【TV】.mp4", QStringLiteral("[100000]Ending【TV】｛short｝.mp4")));
    EXPECT_EQ(files(), (QStringList{"Taken.mp4", QStringLiteral("[100000]Ending【TV】｛short｝.mp4")}));
    EXPECT_EQ(home.read(QStringLiteral("movies/Anime/[100000]Ending【TV】｛short｝.mp4")), "video");
}

TEST_F(RenameFixture, CancelOrTheSameNameChangesNothing)
{
    const RenameRequest r = renameRequest(songs, home.path(), 100000);
    for (const QString& answer : {QString(), r.base}) {
        const RenameOutcome out = renameSongFile(r, answer);
        EXPECT_EQ(out.kind, RenameOutcome::Unchanged);
        EXPECT_TRUE(out.text.isEmpty());
    }
    EXPECT_EQ(files(), (QStringList{"Taken.mp4", QStringLiteral("[100000]Opening【TV】.mp4")}));
}

TEST_F(RenameFixture, RefusesNamesThatAreNotPlainFileNames)
{
    home.mkdir("movies/Other");
    const RenameRequest r = renameRequest(songs, home.path(), 100000);
    for (const char* answer : {"../Other/x", "..\\x", "sub/x", "/tmp/x", ".", "..", ".hidden"}) {
        const RenameOutcome out = renameSongFile(r, QString::fromUtf8(answer));
        EXPECT_EQ(out.kind, RenameOutcome::Refused) << answer;
        EXPECT_FALSE(out.text.isEmpty()) << answer;
    }
    EXPECT_EQ(renameSongFile(r, QString(QChar(0)) + "x").kind, RenameOutcome::Refused);
    EXPECT_EQ(files(), (QStringList{"Taken.mp4", QStringLiteral("[100000]Opening【TV】.mp4")}));
    EXPECT_TRUE(QDir(home.path("movies/Other")).isEmpty());
}

TEST_F(RenameFixture, NeverReplacesAFileAndReportsFailuresWithTheirReason)
{
    const RenameRequest r = renameRequest(songs, home.path(), 100000);
    RenameOutcome out = renameSongFile(r, "Taken");
    EXPECT_EQ(out.kind, RenameOutcome::Failed);
    EXPECT_TRUE(out.text.contains(QStringLiteral("既にある"))) << out.text.toStdString();
    EXPECT_EQ(home.read("movies/Anime/Taken.mp4"), "other");
    EXPECT_EQ(home.read(QStringLiteral("movies/Anime/[100000]Opening【TV】.mp4")), "video");

    out = renameSongFile(r, QString(300, u'x'));  // longer than the file system allows
    EXPECT_EQ(out.kind, RenameOutcome::Failed);
    EXPECT_TRUE(out.text.contains(u'(')) << out.text.toStdString();  // the system's reason

    QFile::remove(r.path);  // vanished meanwhile
    out = renameSongFile(r, "New");
    EXPECT_EQ(out.kind, RenameOutcome::Failed);
    EXPECT_TRUE(out.text.contains(QStringLiteral("見つからない"))) << out.text.toStdString();
    EXPECT_EQ(files(), QStringList{"Taken.mp4"});
}

TEST(Rename, TheLastFourCharactersAlwaysStay)
{
    vemo::test::TempHome home;
    vemo::catalogue::SongCatalogue songs;
    songs.setMovieFolders({"F"});
    songs.store(100000, "clip", "", "", "clip.mpeg");
    home.write("movies/F/clip.mpeg", "v");
    const RenameRequest r = renameRequest(songs, home.path(), 100000);
    EXPECT_EQ(r.base, "clip.");
    EXPECT_EQ(r.extension, "mpeg");
    EXPECT_EQ(renameSongFile(r, "movie.").kind, RenameOutcome::Renamed);
    EXPECT_TRUE(home.exists("movies/F/movie.mpeg"));
}

// A library copied from a Windows disk: the size label reads the CP932-named file, rename renames
// it (the new name is written in UTF-8, in the folder whose name is CP932 bytes), and a new name
// that only looks like an existing CP932-named file is refused, not put over it.
TEST(RenameCp932Names, SizeLabelAndRenameUseTheRealBytes)
{
    vemo::test::TempHome home;
    vemo::test::WindowsNamedLibrary library(home, true);
    vemo::catalogue::SongCatalogue songs;
    ASSERT_TRUE(vemo::catalogue::load_file(songs, home.path(), vemo::catalogue::kUpdateTimeOrder).ok());
    ASSERT_EQ(songs.fileName(110000), QStringLiteral("オープニング.mp4"));

    const QString clipSize = sizeText(QFileInfo(vemo::test::fixturePath("media/clip1s.mp4")).size());
    EXPECT_TRUE(songMusicInfo(songs, home.path(), 110000).endsWith(clipSize + "MB"))
        << songMusicInfo(songs, home.path(), 110000).toStdString();
    EXPECT_FALSE(songMusicInfo(songs, home.path(), 110001).contains(QStringLiteral("見つかりません")));

    const RenameRequest taken = renameRequest(songs, home.path(), 110001);  // bad\xFD.mp4
    EXPECT_EQ(renameSongFile(taken, QStringLiteral("[110005]固定")).kind, RenameOutcome::Failed);
    EXPECT_TRUE(library.existsAsBytes(library.bytesOf(QStringLiteral("movies/アニメ/bad\\xFD.mp4"))));

    const RenameRequest r = renameRequest(songs, home.path(), 110000);
    const RenameOutcome out = renameSongFile(r, QStringLiteral("エンディング"));
    ASSERT_EQ(out.kind, RenameOutcome::Renamed) << out.text.toStdString();
    EXPECT_FALSE(library.existsAsBytes(library.bytesOf(vemo::test::WindowsNamedLibrary::openingFile())));
    const QByteArray renamed =
        library.bytesOf(QStringLiteral("movies/アニメ")) + '/' + QStringLiteral("エンディング.mp4").toUtf8();
    EXPECT_TRUE(library.existsAsBytes(renamed));

    // The next scan finds it under its new name, in the same folder and block.
    vemo::catalogue::SongCatalogue again;
    ASSERT_TRUE(vemo::catalogue::load_file(again, home.path(), vemo::catalogue::kUpdateTimeOrder).ok());
    EXPECT_EQ(again.title(110000), QStringLiteral("エンディング"));
}
