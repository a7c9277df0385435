#include <gtest/gtest.h>

#include "support/Printing.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CatalogueReads.h"
#include "catalogue/CatalogueDatabase.h"
#include "platform/TextCodec.h"
#include "catalogue/CatalogueScan.h"
#include "platform/FileOps.h"
#include "support/TestSupport.h"
#include "support/WindowsNames.h"

using namespace vemo::catalogue;
using namespace Qt::StringLiterals;
using vemo::test::TempHome;
using vemo::test::addSongFile;

namespace {

using vemo::catalogue::test::loadDb;

const QDateTime kBase = vemo::test::kSongFilesBase;

// number, folder, file, title, tag, detail and the kind of number of every song.
QStringList dump(const SongCatalogue& c)
{
    QStringList out;
    for (int n : c.occupiedNumbers())
        out << QStringList{QString::number(n), c.folder(n), c.fileName(n), c.title(n), c.tag(n),
                           c.detail(n), c.isAutoNumber(n) ? "a" : "f"}
                   .join(u'|');
    return out;
}

std::vector<int> sorted(std::vector<int> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

void buildLibrary(const TempHome& home)
{
    addSongFile(home, u"A/new.mp4"_s, 30);
    addSongFile(home, u"A/old【t】.mp4"_s, 10);
    addSongFile(home, u"A/[100001]fixed｛d｝.mp4"_s, 0);
    addSongFile(home, u"A/[100007]shared.mp4"_s, 0);
    addSongFile(home, u"B/[100007]shared.mp4"_s, 0);
    addSongFile(home, u"B/曲〜です.mp4"_s, 5);
    addSongFile(home, u"B/Zed.mp4"_s, 5);
}

}  // namespace

TEST(CatalogueDatabase, WritesACountLineThenPrefixAndFileNamePerSong)
{
    TempHome home;
    addSongFile(home, u"A/b.mp4"_s, 1);
    addSongFile(home, u"A/[100005]x.mp4"_s);
    addSongFile(home, u"B/曲.mp4"_s);
    SongCatalogue c;
    ASSERT_TRUE(load_file(c, home.path(), kUpdateTimeOrder).ok());
    ASSERT_TRUE(writeCatalogueDatabase(c, home.path()).ok());
    EXPECT_EQ(home.read(u"system/run.db"_s),
              QByteArray(" 3 \r\n10b.mp4\r\n10[100005]x.mp4\r\n11\x8b\xc8.mp4\r\n"));

    // A name CP932 cannot hold makes the file UTF-8 with a byte-order mark.
    addSongFile(home, u"B/〜.mp4x"_s);
    ASSERT_TRUE(load_file(c, home.path(), kUpdateTimeOrder).ok());
    ASSERT_TRUE(writeCatalogueDatabase(c, home.path()).ok());
    EXPECT_TRUE(home.read(u"system/run.db"_s).startsWith("\xEF\xBB\xBF 4 \r\n"));

    // A line break in a file name would break the file: refused, the old file kept.
    const QByteArray before = home.read(u"system/run.db"_s);
    addSongFile(home, u"B/two\nlines.mp4"_s);
    ASSERT_TRUE(load_file(c, home.path(), kUpdateTimeOrder).ok());
    const vemo::Status refused = writeCatalogueDatabase(c, home.path());
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.message().endsWith(u"two lines.mp4"_s)) << refused.message().toStdString();
    EXPECT_EQ(home.read(u"system/run.db"_s), before);

    // An empty library: the count line alone.
    TempHome empty;
    empty.mkdir(u"movies"_s);
    SongCatalogue none;
    ASSERT_TRUE(load_file(none, empty.path(), kUpdateTimeOrder).ok());
    ASSERT_TRUE(writeCatalogueDatabase(none, empty.path()).ok());
    EXPECT_EQ(empty.read(u"system/run.db"_s), QByteArray(" 0 \r\n"));
    auto l = loadDb(empty, kUpdateTimeOrder);
    EXPECT_TRUE(l->status.ok());
    EXPECT_EQ(l->catalogue.count(), 0);
}

TEST(CatalogueDatabase, ReadingGivesBackTheScannedCatalogueInBothModes)
{
    TempHome home;
    buildLibrary(home);
    for (int mode : {kUpdateTimeOrder, kNameOrder}) {
        SongCatalogue scanned;
        ASSERT_TRUE(load_file(scanned, home.path(), mode).ok());
        ASSERT_TRUE(writeCatalogueDatabase(scanned, home.path()).ok());
        QStringList percents;
        ScanProgress progress;
        progress.intervalMs = 0;
        progress.numbering = [&](const QString& p) { percents << p; };
        auto l = loadDb(home, mode, progress);
        ASSERT_TRUE(l->status.ok()) << l->status.message().toStdString();
        EXPECT_EQ(dump(l->catalogue), dump(scanned)) << "mode " << mode;
        EXPECT_EQ(sorted(l->catalogue.autoNumbers()), sorted(scanned.autoNumbers()));
        EXPECT_EQ(percents.size(), scanned.count());
        EXPECT_EQ(percents.last(), "100.0");
    }
}

TEST(CatalogueDatabase, ChangesToTheLibraryAfterTheBuildShow)
{
    TempHome home;
    buildLibrary(home);
    SongCatalogue scanned;
    ASSERT_TRUE(load_file(scanned, home.path(), kUpdateTimeOrder).ok());
    ASSERT_TRUE(writeCatalogueDatabase(scanned, home.path()).ok());
    const QByteArray built = home.read(u"system/run.db"_s);

    // A file added since is not in the catalogue.
    addSongFile(home, u"A/added.mp4"_s, 1);
    auto l = loadDb(home, kUpdateTimeOrder);
    ASSERT_TRUE(l->status.ok());
    EXPECT_EQ(dump(l->catalogue), dump(scanned));

    // The other numbering mode numbers the same lines by its own rule, in file order.
    l = loadDb(home, kNameOrder);
    ASSERT_TRUE(l->status.ok());
    EXPECT_EQ(l->catalogue.fileName(100000), u"old【t】.mp4"_s);
    EXPECT_EQ(l->catalogue.fileName(100001), u"[100001]fixed｛d｝.mp4"_s);
    EXPECT_EQ(l->catalogue.fileName(100002), u"new.mp4"_s);
    EXPECT_EQ(l->catalogue.fileName(100003), u"[100007]shared.mp4"_s);
    EXPECT_EQ(l->catalogue.autoNumbers().size(), std::size_t(l->catalogue.count()));

    // A file removed since stops the reader with the folder message.
    QFile::rename(home.path(u"movies/A/new.mp4"_s), home.path(u"movies/A/renamed.mp4"_s));
    l = loadDb(home, kUpdateTimeOrder);
    EXPECT_EQ(l->failure(), ScanFailure::FolderMismatch);
    EXPECT_EQ(l->status.message(), u"楽曲番号とフォルダが一致しません\r\nA\\new.mp4"_s);
    QFile::rename(home.path(u"movies/A/renamed.mp4"_s), home.path(u"movies/A/new.mp4"_s));

    // A folder listed ahead of the others shifts the prefixes.
    addSongFile(home, u"0first/x.mp4"_s);
    l = loadDb(home, kUpdateTimeOrder);
    EXPECT_EQ(l->failure(), ScanFailure::FolderMismatch);
    EXPECT_EQ(l->status.message(), u"楽曲番号とフォルダが一致しません\r\n0first\\old【t】.mp4"_s);
    EXPECT_EQ(home.read(u"system/run.db"_s), built);  // reading never writes
}

TEST(CatalogueDatabase, ADamagedFileIsReportedAndNeverReadPastItsEnd)
{
    TempHome home;
    addSongFile(home, u"A/a.mp4"_s);
    addSongFile(home, u"B/b.mp4"_s);
    struct Case {
        QByteArray bytes;
        QString messageStart;  // empty: the folder message
        int songsBefore;
    } cases[] = {
        {"abc\r\n10a.mp4\r\n", u"run.dbの1行目が楽曲数ではありません"_s, 0},
        {"", u"run.dbの1行目が楽曲数ではありません"_s, 0},
        {" -1 \r\n", u"run.dbの1行目が楽曲数ではありません"_s, 0},
        {" 3 \r\n10a.mp4\r\n11b.mp4\r\n", u"run.dbの楽曲数（3）に対して行が足りません（2行）"_s, 0},
        {" 2 \r\n10a.mp4\r\n1\r\n", u"run.dbの3行目が短すぎます"_s, 1},
        {" 2 \r\n10a.mp4\r\n10\r\n", u"run.dbの3行目が短すぎます"_s, 1},
        {" 2 \r\n10a.mp4\r\n55b.mp4\r\n", u"run.dbの3行目の接頭2文字「55」に当たるフォルダがありません"_s, 1},
        {" 1 \r\nx1b.mp4\r\n", u"run.dbの2行目の接頭2文字「x1」に当たるフォルダがありません"_s, 0},
        {" 1 \r\n09b.mp4\r\n", u"run.dbの2行目の接頭2文字「09」に当たるフォルダがありません"_s, 0},
        {" 2 \r\n10a.mp4\r\n10b.mp4\r\n", {}, 1},
        // More lines than the count: the rest is not read.
        {" 1 \r\n11b.mp4\r\n10zzz\r\n", {}, -1},
    };
    for (const Case& c : cases) {
        home.write(u"system/run.db"_s, c.bytes);
        auto l = loadDb(home, kUpdateTimeOrder);
        if (c.songsBefore < 0) {
            EXPECT_TRUE(l->status.ok()) << c.bytes.toStdString();
            EXPECT_EQ(l->catalogue.count(), 1);
            continue;
        }
        ASSERT_FALSE(l->status.ok()) << c.bytes.toStdString();
        if (c.messageStart.isEmpty()) {
            EXPECT_EQ(l->failure(), ScanFailure::FolderMismatch);
            EXPECT_EQ(l->status.message(), u"楽曲番号とフォルダが一致しません\r\nA\\b.mp4"_s);
        } else {
            EXPECT_EQ(l->failure(), ScanFailure::Unreadable);
            EXPECT_TRUE(l->status.message().startsWith(c.messageStart)) << l->status.message().toStdString();
        }
        EXPECT_EQ(l->catalogue.count(), c.songsBefore) << c.bytes.toStdString();
    }
    QFile::remove(home.path(u"system/run.db"_s));
    EXPECT_FALSE(catalogueDatabaseExists(home.path()));
    EXPECT_EQ(loadDb(home, kUpdateTimeOrder)->failure(), ScanFailure::Unreadable);
}

// The writer puts the folders one after the other; a file whose lines go back to an earlier
// folder is read all the same, every line checked against the listing of its own folder.
TEST(CatalogueDatabase, LinesThatGoBackToAnEarlierFolderAreCheckedAgainstTheirOwn)
{
    TempHome home;
    for (const QString& path : {u"A/a1.mp4"_s, u"A/a2.mp4"_s, u"B/b1.mp4"_s, u"B/b2.mp4"_s, u"C/c.mp4"_s})
        addSongFile(home, path);
    home.write(u"system/run.db"_s, " 5 \r\n10a1.mp4\r\n11b1.mp4\r\n12c.mp4\r\n10a2.mp4\r\n11b2.mp4\r\n");
    auto l = loadDb(home, kUpdateTimeOrder);
    ASSERT_TRUE(l->status.ok()) << l->status.message().toStdString();
    // The same numbers as the scan, which takes each folder's songs together.
    SongCatalogue scanned;
    ASSERT_TRUE(load_file(scanned, home.path(), kUpdateTimeOrder).ok());
    EXPECT_EQ(dump(l->catalogue), dump(scanned));
    EXPECT_EQ(l->catalogue.fileName(100001), u"a2.mp4"_s);

    home.write(u"system/run.db"_s, " 4 \r\n10a1.mp4\r\n11b1.mp4\r\n10a2.mp4\r\n10b2.mp4\r\n");
    l = loadDb(home, kUpdateTimeOrder);
    EXPECT_EQ(l->failure(), ScanFailure::FolderMismatch);
    EXPECT_EQ(l->status.message(), u"楽曲番号とフォルダが一致しません\r\nA\\b2.mp4"_s);
    EXPECT_EQ(l->catalogue.count(), 3);
}

// run.db holds the names as the listings show them; written from a library named in CP932 bytes
// it reads back to the same catalogue, and every song's path still opens its file.
TEST(CatalogueDatabase, ALibraryNamedInCp932ReadsBackTheSame)
{
    TempHome home;
    vemo::test::WindowsNamedLibrary library(home, true);
    SongCatalogue scanned;
    ASSERT_TRUE(load_file(scanned, home.path(), kUpdateTimeOrder).ok());
    ASSERT_TRUE(writeCatalogueDatabase(scanned, home.path()).ok());
    for (int mode : {kUpdateTimeOrder, kNameOrder}) {
        auto l = loadDb(home, mode);
        ASSERT_TRUE(l->status.ok()) << l->status.message().toStdString();
        if (mode == kUpdateTimeOrder) {
            EXPECT_EQ(dump(l->catalogue), dump(scanned));
        }
        EXPECT_EQ(l->catalogue.occupiedNumbers().size(), scanned.occupiedNumbers().size());
        for (int n : l->catalogue.occupiedNumbers())
            EXPECT_TRUE(vemo::platform::pathInfo(l->catalogue.path(home.path(), n)).isFile) << n;
    }
}

// Two files whose names show alike, one in UTF-8 and one in CP932 bytes, with a third song between
// them: each number keeps its own file's bytes, by the scan and read back through run.db, in
// both numbering modes and whichever of the two is older.
TEST(CatalogueDatabase, NamesThatShowAlikeStayTwoFilesThroughTheDatabase)
{
    const QByteArray utf8 = QStringLiteral("ロック魂.mp4").toUtf8();
    const QByteArray cp932 = vemo::platform::encodeCp932(QStringLiteral("ロック魂.mp4"));
    for (bool cp932Older : {false, true}) {
        TempHome home;
        home.write(u"movies/Rock/a.mp4"_s, "a.mp4");
        home.touch(u"movies/Rock/a.mp4"_s, kBase.addSecs(300));
        const QByteArray folder = vemo::platform::fileSystemPath(home.path(u"movies/Rock"_s)) + '/';
        for (const QByteArray& name : {utf8, cp932}) {
            const QByteArray path = folder + name;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());  // its own name's bytes
            ::close(fd);
            const bool older = (name == cp932) == cp932Older;
            const struct timespec times[2] = {{kBase.toSecsSinceEpoch(), 0}, {kBase.toSecsSinceEpoch() + (older ? 0 : 600), 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
        }
        for (int mode : {kUpdateTimeOrder, kNameOrder}) {
            SCOPED_TRACE(mode);
            SongCatalogue scanned;
            ASSERT_TRUE(load_file(scanned, home.path(), mode).ok());
            QList<QByteArray> bytes;
            for (int n : scanned.occupiedNumbers()) {
                bytes << scanned.fileBytes(n);
                // The path leads to its own file (each file is as long as its name).
                EXPECT_EQ(vemo::platform::pathInfo(scanned.path(home.path(), n)).size, scanned.fileBytes(n).size());
            }
            ASSERT_EQ(bytes.size(), 3);
            EXPECT_EQ(QSet<QByteArray>(bytes.begin(), bytes.end()), (QSet<QByteArray>{"a.mp4", utf8, cp932}));
            if (mode == kUpdateTimeOrder) {
                EXPECT_EQ(bytes.at(0), cp932Older ? cp932 : utf8);
            }

            ASSERT_TRUE(writeCatalogueDatabase(scanned, home.path()).ok());
            SongCatalogue read;
            ASSERT_TRUE(load_database(read, home.path(), mode).ok());
            EXPECT_EQ(dump(read), dump(scanned));
            for (int n : scanned.occupiedNumbers())
                EXPECT_EQ(read.fileBytes(n), scanned.fileBytes(n)) << n;
        }
        ::unlink((folder + cp932).constData());
    }
}
