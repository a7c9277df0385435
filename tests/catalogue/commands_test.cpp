/*
 * Runs the scan and build commands on small libraries in a temporary home and compares exit
 * status, standard output and standard error. A scan lists the song files directly or, with
 * --from-db, from the database that the build command must have written first; both ways have to
 * print the same listing. Status 0 means success, 1 failed work and 2 wrong arguments.
 */
#include <gtest/gtest.h>

#include "support/Printing.h"

#include <QBuffer>

#include "catalogue/CatalogueCommands.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "support/TestSupport.h"

using namespace vemo::catalogue;
using namespace Qt::StringLiterals;
using vemo::test::TempHome;

namespace {

// Passes one fixed base time for every song, leaving the minutes as the only time a test varies.
void song(const TempHome& home, const QString& path, int minutes)
{
    vemo::test::addSongFile(home, path, minutes, QDateTime(QDate(2021, 5, 6), QTime(7, 8, 9)));
}

// The initial -1 is a status that no test expects.
struct Outcome {
    int status = -1;
    QString out, err;
};

// Both commands share this signature, so one helper serves them. The streams write straight into
// the strings of the result.
Outcome run(int (*command)(const QStringList&, const QString&, int, QTextStream&, QTextStream&),
        const QStringList& args, const TempHome& home, int mode = kUpdateTimeOrder)
{
    Outcome r;
    QTextStream out(&r.out), err(&r.err);
    r.status = command(args, home.path(), mode, out, err);
    return r;
}

}  // namespace

TEST(Commands, ScanPrintsOneTabSeparatedLinePerSong)
{
    TempHome home;
    song(home, u"A/【Anime】Op｛TV｝.mp4"_s, 1);
    song(home, u"A/[100003]Fixed.mp4"_s, 0);
    song(home, u"曲/ed.mp4"_s, 2);
    const Outcome r = run(runScanCommand, {}, home);
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // The columns are number, folder, file name, title, tag, detail and the kind of number: "a"
    // for automatic, "f" for fixed by the file name. The second folder starts at 110000.
    EXPECT_EQ(r.out, u"100000\tA\t【Anime】Op｛TV｝.mp4\tOp\tAnime\tTV\ta\n"
                     "100003\tA\t[100003]Fixed.mp4\tFixed\t\t\tf\n"
                     "110000\t曲\ted.mp4\ted\t\t\ta\n"_s);
    EXPECT_TRUE(r.err.isEmpty());
    // In name order the number in brackets is not honoured, so all three songs count as automatic.
    EXPECT_EQ(run(runScanCommand, {}, home, kNameOrder).out.count(u"\ta\n"_s), 3);

    // A stream on a device gets the same text as UTF-8 bytes.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextStream toDevice(&buffer);
    SongCatalogue c;
    ASSERT_TRUE(load_file(c, home.path(), kUpdateTimeOrder).ok());
    writeCatalogueListing(c, toDevice);
    // The stream is still open and holds back device output until flushed, so the listing has to
    // flush it itself for the bytes to be here.
    EXPECT_EQ(buffer.data(), r.out.toUtf8());

    // The database path gives the same listing once the database is built.
    const Outcome missing = run(runScanCommand, {"--from-db"}, home);
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.startsWith(u"run.dbがありません"_s));
    const Outcome built = run(runBuildDbCommand, {}, home);
    EXPECT_EQ(built.status, 0) << built.err.toStdString();
    EXPECT_TRUE(built.out.startsWith(u"3 曲を書き込みました"_s));
    const Outcome fromDb = run(runScanCommand, {"--from-db"}, home);
    EXPECT_EQ(fromDb.status, 0) << fromDb.err.toStdString();
    EXPECT_EQ(fromDb.out, r.out);
}

TEST(Commands, BuildDbWritesWhatTheLibraryManagerWrites)
{
    TempHome home;
    song(home, u"A/b.mp4"_s, 0);
    // CP932 cannot hold this character, so the comparison covers the UTF-8 form of the database.
    song(home, u"B/〜.mp4"_s, 0);
    ASSERT_EQ(run(runBuildDbCommand, {}, home, kNameOrder).status, 0);
    SongCatalogue c;
    ASSERT_TRUE(load_file(c, home.path(), kNameOrder).ok());
    // Read before the next call, which writes to the same path.
    const QByteArray written = home.read(u"system/run.db"_s);
    ASSERT_TRUE(writeCatalogueDatabase(c, home.path()).ok());
    EXPECT_EQ(written, home.read(u"system/run.db"_s));
    EXPECT_FALSE(home.exists(u"system/setting.ini"_s));
}

TEST(Commands, FailuresGoToStandardErrorWithTheirStatus)
{
    TempHome home;
    song(home, u"A/a.mp4"_s, 0);
    // 950000 lies above the permitted range of 100000 to 899999, which fails the whole scan: not
    // even the good song is printed.
    song(home, u"A/[950000]b.mp4"_s, 0);
    const Outcome range = run(runScanCommand, {}, home);
    EXPECT_EQ(range.status, 1);
    EXPECT_TRUE(range.out.isEmpty());
    EXPECT_EQ(range.err, u"950000楽曲番号は100000-899999の範囲で決めてください\n"_s);
    EXPECT_EQ(run(runBuildDbCommand, {}, home).status, 1);
    // A failed build leaves no database behind.
    EXPECT_FALSE(home.exists(u"system/run.db"_s));

    const Outcome usage = run(runScanCommand, {"--fast"}, home);
    EXPECT_EQ(usage.status, 2);
    EXPECT_TRUE(usage.err.contains(u"--fast"_s));
    EXPECT_EQ(run(runBuildDbCommand, {"x"}, home).status, 2);

    // This home has no movies folder at all, which is an error, unlike an empty one.
    TempHome nothing;
    const Outcome noLibrary = run(runScanCommand, {}, nothing);
    EXPECT_EQ(noLibrary.status, 1);
    EXPECT_TRUE(noLibrary.err.startsWith(u"moviesフォルダがありません"_s));
}
