/*
 * Checks how a song file gets its new name, on real files in a temporary home. A catalogue, filled
 * by hand or by a scan, yields a RenameRequest for a number; renameSongFile applies the typed
 * answer to that request and returns an outcome with a kind and a text. The tests then read the
 * folder back to see which files really exist. The later ones use names that are not UTF-8, where
 * text alone cannot tell files apart, so they make and list files by their bytes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "catalogue/SongCatalogue.h"
#include "library/MusicInfo.h"
#include "library/Rename.h"
#include "platform/TextCodec.h"
#include "catalogue/CatalogueScan.h"
#include "support/TestSupport.h"
#include "support/WindowsNames.h"

using namespace vemo::library;

namespace {

// One song that the catalogue knows, and Taken.mp4, which exists only on disk. A rename onto Taken
// therefore has to be stopped by looking at the folder, since the catalogue does not list that
// name.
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
    // Sorted by name so the expected lists have a fixed order: "T" comes before "[", so Taken.mp4
    // is first. Hidden files are left out, so a song renamed to a dot name would show up here as
    // missing.
    QStringList files() const { return QDir(home.path("movies/Anime")).entryList(QDir::Files, QDir::Name); }
};

}  // namespace

TEST_F(RenameFixture, AsksWithTheBaseAndThePath)
{
    const RenameRequest r = renameRequest(songs, home.path(), 100000);
    // The name is cut in two, and only the base is offered for editing: "[100000]Opening【TV】" and
    // ".mp4". The answer is later joined with the extension from the request, so answers in these
    // tests come without it.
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
    // A null string stands for a cancelled box, r.base for pressing OK without an edit. Both give
    // Unchanged with an empty text, so the caller has nothing to report.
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
    // Both kinds of slash are refused, although a backslash is an ordinary character in a Linux
    // file name. The rest would be an absolute path, a directory entry or a hidden file.
    for (const char* answer : {"../Other/x", "..\\x", "sub/x", "/tmp/x", ".", "..", ".hidden"}) {
        const RenameOutcome out = renameSongFile(r, QString::fromUtf8(answer));
        EXPECT_EQ(out.kind, RenameOutcome::Refused) << answer;
        EXPECT_FALSE(out.text.isEmpty()) << answer;
    }
    // Built from a QChar because a plain literal would end at the zero character. System calls
    // read a path only up to that character, so such a name would be cut short there.
    EXPECT_EQ(renameSongFile(r, QString(QChar(0)) + "x").kind, RenameOutcome::Refused);
    EXPECT_EQ(files(), (QStringList{"Taken.mp4", QStringLiteral("[100000]Opening【TV】.mp4")}));
    EXPECT_TRUE(QDir(home.path("movies/Other")).isEmpty());
}

TEST_F(RenameFixture, NeverReplacesAFileAndReportsFailuresWithTheirReason)
{
    const RenameRequest r = renameRequest(songs, home.path(), 100000);
    // Becomes Taken.mp4, which exists. This is Failed and not Refused: the name itself is allowed,
    // only the disk stands in the way. Both contents are read back to show that neither file was
    // replaced.
    RenameOutcome out = renameSongFile(r, "Taken");
    EXPECT_EQ(out.kind, RenameOutcome::Failed);
    EXPECT_TRUE(out.text.contains(QStringLiteral("既にある"))) << out.text.toStdString();
    EXPECT_EQ(home.read("movies/Anime/Taken.mp4"), "other");
    EXPECT_EQ(home.read(QStringLiteral("movies/Anime/[100000]Opening【TV】.mp4")), "video");

    // With the extension this makes 304 bytes, while common Linux file systems stop at 255 for one
    // name.
    out = renameSongFile(r, QString(300, u'x'));  // longer than the file system allows
    EXPECT_EQ(out.kind, RenameOutcome::Failed);
    EXPECT_TRUE(out.text.contains(u'(')) << out.text.toStdString();  // the system's reason

    // The request was made while the file still existed and is not made anew, so renameSongFile
    // itself has to notice that the source is gone.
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
    // The split counts characters and does not look for the dot: "clip.mpeg" gives "clip." and
    // "mpeg". The dot belongs to the base here, so the answer below has to bring its own: "movie."
    // + "mpeg".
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

    // The expected label is worked out from the test clip's real size, so it does not depend on
    // how large that clip is.
    const QString clipSize = sizeText(QFileInfo(vemo::test::fixturePath("media/clip1s.mp4")).size());
    EXPECT_TRUE(songMusicInfo(songs, home.path(), 110000).endsWith(clipSize + "MB"))
        << songMusicInfo(songs, home.path(), 110000).toStdString();
    EXPECT_FALSE(songMusicInfo(songs, home.path(), 110001).contains(QStringLiteral("見つかりません")));

    const RenameRequest taken = renameRequest(songs, home.path(), 110001);  // bad\xFD.mp4
    // As bytes the UTF-8 form of this name differs from the CP932 one on disk, so a plain check
    // for the target path would not find a clash. The names have to be compared as text. The
    // source must still be there afterwards.
    EXPECT_EQ(renameSongFile(taken, QStringLiteral("[110005]固定")).kind, RenameOutcome::Failed);
    EXPECT_TRUE(library.existsAsBytes(library.bytesOf(QStringLiteral("movies/アニメ/bad\\xFD.mp4"))));

    const RenameRequest r = renameRequest(songs, home.path(), 110000);
    const RenameOutcome out = renameSongFile(r, QStringLiteral("エンディング"));
    ASSERT_EQ(out.kind, RenameOutcome::Renamed) << out.text.toStdString();
    EXPECT_FALSE(library.existsAsBytes(library.bytesOf(vemo::test::WindowsNamedLibrary::openingFile())));
    // The expected path mixes two encodings: the folder keeps its CP932 bytes and only the new
    // file name is UTF-8. It cannot be built by encoding one string.
    const QByteArray renamed =
        library.bytesOf(QStringLiteral("movies/アニメ")) + '/' + QStringLiteral("エンディング.mp4").toUtf8();
    EXPECT_TRUE(library.existsAsBytes(renamed));

    // The next scan finds it under its new name, in the same folder and block.
    vemo::catalogue::SongCatalogue again;
    // Loaded into a fresh catalogue, so the new title can only come from the disk.
    ASSERT_TRUE(vemo::catalogue::load_file(again, home.path(), vemo::catalogue::kUpdateTimeOrder).ok());
    EXPECT_EQ(again.title(110000), QStringLiteral("エンディング"));
}

namespace {

// Names in a folder as their bytes, sorted.
QList<QByteArray> namesIn(const QByteArray& folder)
{
    // Reads the folder with the C calls because QDir turns names into text, and then two names
    // with different bytes could look the same. Dot entries are skipped. A folder that cannot be
    // opened gives an empty list.
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* e = ::readdir(dir))
            if (e->d_name[0] != '.')
                names << QByteArray(e->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// ロック魂.mp4 in UTF-8 and in CP932 bytes side by side, and caf\xE9 song.mp4 (neither): each
// number shows the size of its own file and renames its own file; the rename box offers readable
// text, and what the operator did not edit keeps its bytes.
TEST(RenameByBytes, EachNumberRenamesItsOwnFile)
{
    vemo::test::TempHome home;
    home.mkdir("movies/Rock");
    // Kept as bytes with the slash at the end, so each raw name can be appended as it is.
    const QByteArray folder = QFile::encodeName(home.path("movies/Rock")) + '/';
    const QByteArray utf8 = QStringLiteral("ロック魂.mp4").toUtf8();
    const QByteArray cp932 = vemo::platform::encodeCp932(QStringLiteral("ロック魂.mp4"));
    const QByteArray cafe("caf\xE9 song.mp4");
    // The scan numbers these files by modification time. Each one is set a second later than the
    // one before, so the order utf8, cp932, cafe becomes 100000, 100001, 100002. Without fixed
    // times, files written this quickly could tie.
    const QDateTime base = QDateTime::currentDateTime().addSecs(-600);
    int age = 0;
    for (const QByteArray& name : {utf8, cp932, cafe}) {
        const QByteArray path = folder + name;
        // Opened by its raw bytes; going through a QString could not produce the CP932 name or the
        // one with the single \xE9.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray content(1024 * 1024 * (1 + age), 'x');  // 1, 2 and 3 MB
        ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
        ::close(fd);
        // Done after the file is written and closed, because writing sets the modification time
        // again. Access and modification time get the same value.
        const struct timespec times[2] = {{base.toSecsSinceEpoch() + age, 0}, {base.toSecsSinceEpoch() + age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        ++age;
    }
    vemo::catalogue::SongCatalogue songs;
    ASSERT_TRUE(vemo::catalogue::load_file(songs, home.path(), vemo::catalogue::kUpdateTimeOrder).ok());
    ASSERT_EQ(songs.fileBytes(100000), utf8);
    ASSERT_EQ(songs.fileBytes(100001), cp932);
    ASSERT_EQ(songs.fileBytes(100002), cafe);
    // Both numbers read as the same text, so only fileBytes() can tell the two files apart. The
    // sizes below show that each number reaches its own one.
    EXPECT_EQ(songs.fileName(100000), songs.fileName(100001));
    EXPECT_TRUE(songMusicInfo(songs, home.path(), 100000).endsWith(QStringLiteral("1MB")));
    EXPECT_TRUE(songMusicInfo(songs, home.path(), 100001).endsWith(QStringLiteral("2MB")));
    EXPECT_TRUE(songMusicInfo(songs, home.path(), 100002).endsWith(QStringLiteral("3MB")));

    // The CP932 one renames its own file; the UTF-8 one stays.
    const RenameRequest second = renameRequest(songs, home.path(), 100001);
    EXPECT_EQ(second.base, QStringLiteral("ロック魂"));
    ASSERT_EQ(renameSongFile(second, QStringLiteral("ロック魂2")).kind, RenameOutcome::Renamed);
    const QByteArray renamedSecond = QStringLiteral("ロック魂2.mp4").toUtf8();
    // The new name is UTF-8 throughout although the old one was CP932. In byte order "c" comes
    // first, then "ロック魂.mp4" before "ロック魂2.mp4", since "." sorts below "2".
    EXPECT_EQ(namesIn(folder), (QList<QByteArray>{cafe, utf8, renamedSecond}));

    // The readable name is edited: appending keeps the byte that reads as nothing.
    const RenameRequest third = renameRequest(songs, home.path(), 100002);
    // The lone byte \xE9 is offered as the replacement character, not as an escape such as \xE9
    // spelled out.
    EXPECT_EQ(third.base, QStringLiteral("caf\uFFFD song"));
    EXPECT_FALSE(third.base.contains(u'\\'));
    // The answer still holds the replacement character. Where it stands unchanged it is turned
    // back into the old byte, so the file is called "caf\xE9 song (live).mp4" and does not get a
    // U+FFFD in its name.
    const RenameOutcome out = renameSongFile(third, third.base + QStringLiteral(" (live)"));
    ASSERT_EQ(out.kind, RenameOutcome::Renamed) << out.text.toStdString();
    EXPECT_EQ(namesIn(folder), (QList<QByteArray>{QByteArray("caf\xE9 song (live).mp4"), utf8, renamedSecond}));

    // The UTF-8 one renames its own file too.
    ASSERT_EQ(renameSongFile(renameRequest(songs, home.path(), 100000), QStringLiteral("ロック魂1")).kind,
              RenameOutcome::Renamed);
    EXPECT_EQ(namesIn(folder), (QList<QByteArray>{QByteArray("caf\xE9 song (live).mp4"),
                                                  QStringLiteral("ロック魂1.mp4").toUtf8(), renamedSecond}));
    ::unlink((folder + "caf\xE9 song (live).mp4").constData());
}
