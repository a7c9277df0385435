/*
 * Checks how a scan turns the files under the movies folder into numbered songs. A test lays out a
 * small library in a temporary home, scans it in one order or both, and compares the status and
 * catalogue that come back. The expected numbers rest on one scheme: a root entry's slot plus 10
 * is the prefix, and four digits count the songs inside, so slot 0 owns 100000-109999 and slot 1
 * starts at 110000. A result describes the tree as it was when scanned, so a test that changes
 * files must scan again.
 */
#include <gtest/gtest.h>

#include "support/Printing.h"

#include <QDir>
#include <QFile>

#include "CatalogueReads.h"
#include "catalogue/CatalogueScan.h"
#include "platform/FileOps.h"
#include "support/TestSupport.h"
#include "support/WindowsNames.h"

using namespace vemo::catalogue;
using namespace Qt::StringLiterals;
using vemo::test::TempHome;
using vemo::test::addSongFile;

namespace {

using vemo::catalogue::test::scan;

// "number title" per occupied slot, in ascending order.
QStringList contents(const SongCatalogue& c)
{
    // Only occupied numbers appear, so comparing the whole list also shows that no further song
    // got a number.
    QStringList out;
    for (int n : c.occupiedNumbers())
        out << QString::number(n) + u' ' + c.title(n);
    return out;
}

}  // namespace

// The last argument of addSongFile sets the relative time, and a higher value is newer. [100001]
// holds its slot before the automatic numbers are dealt, so old (10) gets 100000, mid (20) has to
// skip to 100002 and new (30) gets 100003.
TEST(Scan, UpdateTimeOrderNumbersFixedFirstThenByAge)
{
    TempHome home;
    addSongFile(home, u"A/new.mp4"_s, 30);
    addSongFile(home, u"A/old.mp4"_s, 10);
    addSongFile(home, u"A/mid【tag】｛det｝.mp4"_s, 20);
    addSongFile(home, u"A/[100001]fixed.mp4"_s, 0);
    addSongFile(home, u"B/b.mp4"_s, 5);
    auto s = scan(home, kUpdateTimeOrder);
    ASSERT_TRUE(s->status.ok()) << s->status.message().toStdString();
    EXPECT_EQ(contents(s->catalogue), (QStringList{"100000 old", "100001 fixed", "100002 mid",
                                                   "100003 new", "110000 b"}));
    EXPECT_EQ(s->catalogue.tag(100002), "tag");
    EXPECT_EQ(s->catalogue.detail(100002), "det");
    EXPECT_EQ(s->catalogue.fileName(100002), u"mid【tag】｛det｝.mp4"_s);
    EXPECT_EQ(s->catalogue.folder(110000), "B");
    EXPECT_EQ(s->catalogue.path(home.path(), 100001), home.path(u"movies/A/[100001]fixed.mp4"_s));
    // Handed out oldest first over both folders; the fixed number is no automatic number.
    EXPECT_EQ(s->catalogue.autoNumbers(), (std::vector<int>{110000, 100000, 100002, 100003}));
    EXPECT_FALSE(s->catalogue.isAutoNumber(100001));
    EXPECT_TRUE(s->catalogue.isAutoNumber(100003));
}

// Four files share the default time and Z/0 is one step older, so its 110000 leads autoNumbers in
// spite of the higher prefix. The tied files follow by prefix, and within A as a, B, c, where a
// case-sensitive sort would put B first.
TEST(Scan, EqualTimesAreOrderedByPrefixThenNameIgnoringCase)
{
    TempHome home;
    for (const QString& name : {u"B.mp4"_s, u"c.mp4"_s, u"a.mp4"_s})
        addSongFile(home, u"A/"_s + name);
    addSongFile(home, u"Z/a.mp4"_s);
    addSongFile(home, u"Z/0.mp4"_s, -1);
    auto s = scan(home, kUpdateTimeOrder);
    ASSERT_TRUE(s->status.ok());
    EXPECT_EQ(contents(s->catalogue), (QStringList{"100000 a", "100001 B", "100002 c", "110000 0",
                                                   "110001 a"}));
    EXPECT_EQ(s->catalogue.autoNumbers(),
              (std::vector<int>{110000, 100000, 100001, 100002, 110001}));
}

// Alpha asks for 110005 and b for 100000, numbers that belong to each other's folder, yet name
// order raises no mismatch and numbers by sorted title. The bracketed number is still cut off the
// title. All five numbers count as automatic, since no fixed one was honoured.
TEST(Scan, NameOrderIgnoresFixedNumbersButStillRemovesAndChecksThem)
{
    TempHome home;
    addSongFile(home, u"A/zeta.mp4"_s, 0);
    addSongFile(home, u"A/beta【x】.mp4"_s, 1);
    addSongFile(home, u"A/beta【a】.mp4"_s, 2);  // same title: the file name decides
    addSongFile(home, u"A/[110005]Alpha.mp4"_s, 3);
    addSongFile(home, u"B/[100000]b.mp4"_s, 4);
    auto s = scan(home, kNameOrder);
    ASSERT_TRUE(s->status.ok()) << s->status.message().toStdString();
    EXPECT_EQ(contents(s->catalogue), (QStringList{"100000 Alpha", "100001 beta", "100002 beta",
                                                   "100003 zeta", "110000 b"}));
    EXPECT_EQ(s->catalogue.tag(100001), "a");
    EXPECT_EQ(s->catalogue.autoNumbers().size(), 5u);
    EXPECT_TRUE(s->catalogue.isAutoNumber(110000));

    // Though ignored as a position, a fixed number must still lie in the permitted range, so
    // 950000 ends the scan in this order too.
    addSongFile(home, u"C/[950000]x.mp4"_s);
    EXPECT_EQ(scan(home, kNameOrder)->failure(), ScanFailure::NumberRange);
}

// Later means later in the listing, not in time: b has the older time 0 and a the newer 9, and b
// still holds 100005. The losing file drops out of the catalogue instead of getting an automatic
// number.
TEST(Scan, TheLaterOfTwoFilesWithOneFixedNumberHoldsIt)
{
    TempHome home;
    addSongFile(home, u"A/[100005]b.mp4"_s, 0);
    addSongFile(home, u"A/[100005]a.mp4"_s, 9);
    addSongFile(home, u"A/c.mp4"_s, 5);
    auto s = scan(home, kUpdateTimeOrder);
    ASSERT_TRUE(s->status.ok());
    EXPECT_EQ(contents(s->catalogue), (QStringList{"100000 c", "100005 b"}));
}

// 100007 has prefix 10, which belongs to slot 0, folder A. The file in B is accepted only when A
// holds one of the same name, so the message shows the path expected in A, not the one found in B.
TEST(Scan, AFixedNumberOfAnotherFolderNeedsASameNamedFileThere)
{
    TempHome home;
    addSongFile(home, u"A/a.mp4"_s);
    addSongFile(home, u"B/[100007]song.mp4"_s);
    auto s = scan(home, kUpdateTimeOrder);
    EXPECT_EQ(s->failure(), ScanFailure::FolderMismatch);
    EXPECT_EQ(s->status.message(), u"100007楽曲番号とフォルダが一致しません\r\nA\\[100007]song.mp4"_s);

    // With a file of that name in A the song refers to A's file.
    addSongFile(home, u"A/[100007]song.mp4"_s);
    s = scan(home, kUpdateTimeOrder);
    ASSERT_TRUE(s->status.ok()) << s->status.message().toStdString();
    EXPECT_EQ(s->catalogue.path(home.path(), 100007), home.path(u"movies/A/[100007]song.mp4"_s));
    // Three files make two songs, because the copies in A and B share number 100007.
    EXPECT_EQ(s->catalogue.count(), 2);

    // A number whose folder slot has no entry at all.
    addSongFile(home, u"B/[150000]x.mp4"_s);
    s = scan(home, kUpdateTimeOrder);
    // Prefix 15 means slot 5, which is unused with only A and B in the root, so nothing stands
    // before the backslash.
    EXPECT_EQ(s->status.message(), u"150000楽曲番号とフォルダが一致しません\r\n\\[150000]x.mp4"_s);
}

// A slash follows the number when the bad file is the first in its folder's listing, and is left
// out when another file precedes it. 099999 and 900000 lie just outside the two ends of the range.
TEST(Scan, RangeMessageNamesTheFirstFileOfAFolderDifferently)
{
    struct Case {
        QStringList files;
        QString message;
    } cases[] = {
        {{u"[950000]a.mp4"_s}, u"950000/楽曲番号は100000-899999の範囲で決めてください"_s},
        {{u"a.mp4"_s, u"[099999]b.mp4"_s}, u"099999楽曲番号は100000-899999の範囲で決めてください"_s},
        {{u"a.mp4"_s, u"b.mp4"_s, u"[900000]c.mp4"_s},
         u"900000楽曲番号は100000-899999の範囲で決めてください"_s},
        // The first bad number in listing order is the one reported ("C" sorts before "[").
        {{u"[950000]a.mp4"_s, u"[000001]b.mp4"_s}, u"000001/楽曲番号は100000-899999の範囲で決めてください"_s},
        {{u"[950000]a.mp4"_s, u"[000001]b.mp4"_s, u"c.mp4"_s},
         u"000001楽曲番号は100000-899999の範囲で決めてください"_s},
    };
    for (const Case& c : cases) {
        // A new home per case keeps the files of earlier cases out of B's listing, where they
        // could change which file comes first.
        TempHome home;
        addSongFile(home, u"A/ok.mp4"_s);  // an earlier folder does not make a file "later"
        for (const QString& f : c.files)
            addSongFile(home, u"B/"_s + f);
        for (int mode : {kUpdateTimeOrder, kNameOrder}) {
            auto s = scan(home, mode);
            EXPECT_EQ(s->failure(), ScanFailure::NumberRange);
            EXPECT_EQ(s->status.message(), c.message);
        }
    }
}

// The text file takes slot 0 although it can hold no songs, so A gets prefix 11 and b prefix 12.
TEST(Scan, EveryRootEntryTakesAFolderSlot)
{
    TempHome home;
    home.write(u"movies/0readme.txt"_s, "x");  // a plain file shifts every later prefix
    home.write(u"movies/.hidden/x.mp4"_s, "");  // hidden entries take none
    addSongFile(home, u"b/x.mp4"_s);
    addSongFile(home, u"A/sub/deep.mp4"_s);  // deeper folders are not visited
    addSongFile(home, u"A/y.mp4"_s);
    home.mkdir(u"movies/_empty"_s);
    auto s = scan(home, kUpdateTimeOrder);
    ASSERT_TRUE(s->status.ok());
    // That _empty follows b fits a comparison in upper case, as the underscore lies between Z and
    // a in ASCII. The fifth name is empty because only four entries take a slot.
    EXPECT_EQ(s->catalogue.movieFolders().mid(0, 5),
              (QStringList{"0readme.txt", "A", "b", "_empty", ""}));
    EXPECT_EQ(contents(s->catalogue), (QStringList{"110000 y", "120000 x"}));
}

// The file with only a tag is the oldest and would be first in line for 100000, but without a
// title it is passed over and next gets the number. A fixed number does not help an untitled file
// either: 100009 stays unoccupied.
TEST(Scan, AnEmptyTitleLeavesItsSlotToTheNextFile)
{
    TempHome home;
    addSongFile(home, u"A/【only tag】.mp4"_s, 0);
    addSongFile(home, u"A/next.mp4"_s, 1);
    addSongFile(home, u"A/[100009].mp4"_s, 2);
    for (int mode : {kUpdateTimeOrder, kNameOrder}) {
        auto s = scan(home, mode);
        ASSERT_TRUE(s->status.ok());
        EXPECT_EQ(contents(s->catalogue), QStringList{"100000 next"});
        EXPECT_EQ(s->catalogue.autoNumbers(), std::vector<int>{100000});
    }
}

// A folder's first file is not reported while collecting, so A's three files give 1 and 2, B's
// single file gives nothing and C's two give 1. Percentages are cut, not rounded: one of six is
// 16.66 and shows as 16.6.
TEST(Scan, ReportsProgressInTwoPhases)
{
    TempHome home;
    for (const char* f : {"A/1.mp4", "A/2.mp4", "A/3.mp4", "B/1.mp4", "C/1.mp4", "C/2.mp4"})
        addSongFile(home, QString::fromUtf8(f));
    QList<int> counts;
    QStringList percents;
    ScanProgress every;
    every.intervalMs = 0;
    every.collecting = [&](int n) { counts << n; };
    every.numbering = [&](const QString& p) { percents << p; };
    ASSERT_TRUE(scan(home, kUpdateTimeOrder, every)->status.ok());
    EXPECT_EQ(counts, (QList<int>{1, 2, 1}));
    EXPECT_EQ(percents, (QStringList{"16.6", "33.3", "50.0", "66.6", "83.3", "100.0"}));

    // Throttled: the first report of each phase comes at once, the last one always.
    counts.clear();
    percents.clear();
    // The copied callbacks still refer to the same two lists, which is why both were emptied
    // before this run.
    ScanProgress seldom = every;
    seldom.intervalMs = 1000 * 1000;
    ASSERT_TRUE(scan(home, kUpdateTimeOrder, seldom)->status.ok());
    // An interval of 1000 seconds withholds A's second count and the four percentages between the
    // first and the last.
    EXPECT_EQ(counts, (QList<int>{1, 1}));
    EXPECT_EQ(percents, (QStringList{"16.6", "100.0"}));

    // A caller may stop the scan from a report.
    ScanProgress stopping = every;
    // percents still holds the two texts of the throttled run, so size 8 is reached with the sixth
    // and last percentage of this one. Even a stop requested that late ends the scan as Stopped.
    stopping.stopRequested = [&] { return percents.size() >= 8; };
    auto s = scan(home, kUpdateTimeOrder, stopping);
    EXPECT_EQ(s->failure(), ScanFailure::Stopped);
    EXPECT_EQ(percents.size(), 8);
}

// The first argument is a zero-based index, so the share is (index + 1) / total: index 52 of 1000
// is 5.3 percent, padded to 05.3. One of 2000 is 0.05 percent and is cut to 00.0.
TEST(Scan, PercentTextsHaveTwoIntegerDigitsAndOneDecimal)
{
    EXPECT_EQ(numberingPercent(52, 1000), "05.3");
    EXPECT_EQ(numberingPercent(0, 3), "33.3");
    EXPECT_EQ(numberingPercent(0, 1), "100.0");
    EXPECT_EQ(numberingPercent(0, 2000), "00.0");
    EXPECT_EQ(numberingPercent(99999, 100000), "100.0");
}

TEST(Scan, LibrariesBeyondTheNumberingFailWithAMessage)
{
    {
        TempHome home;
        // f000 to f101 make 102 root entries, one more than a scan accepts, and the message ends
        // with the entry that went over.
        for (int i = 0; i < 102; ++i)
            home.mkdir(u"movies/f%1"_s.arg(i, 3, 10, QChar(u'0')));
        auto s = scan(home, kUpdateTimeOrder);
        EXPECT_EQ(s->failure(), ScanFailure::Limit);
        EXPECT_TRUE(s->status.message().endsWith(u"f101"_s)) << s->status.message().toStdString();
        home.write(u"movies/f101/x.mp4"_s, {});
        QDir(home.path(u"movies/f101"_s)).removeRecursively();
        EXPECT_TRUE(scan(home, kUpdateTimeOrder)->status.ok());  // 101 entries are allowed
        // ... but no songs from slot 80 on: their numbers would pass 899999.
        addSongFile(home, u"f080/x.mp4"_s);
        // Slot 80 means prefix 90, so its first number would be 900000. The scan before this one
        // passed with f080 to f100 present, so it is a song in such a slot, not the folder itself,
        // that fails.
        s = scan(home, kUpdateTimeOrder);
        EXPECT_EQ(s->failure(), ScanFailure::Limit);
        EXPECT_TRUE(s->status.message().endsWith(u"\r\nf080"_s));
    }
    {
        // 10 000 songs fill a block; one more would spill into the next folder's numbers.
        TempHome home;
        home.mkdir(u"movies/A"_s);
        // Padding to five digits makes name order agree with numeric order, which puts 09999 at
        // 109999. Each temporary QFile closes its file at the end of the statement, so open
        // handles do not pile up.
        for (int i = 0; i < 10000; ++i)
            QFile(home.path(u"movies/A/%1.mp4"_s.arg(i, 5, 10, QChar(u'0')))).open(QIODevice::WriteOnly);
        addSongFile(home, u"B/b.mp4"_s);
        for (int mode : {kUpdateTimeOrder, kNameOrder}) {
            auto s = scan(home, mode);
            ASSERT_TRUE(s->status.ok());
            EXPECT_EQ(s->catalogue.count(), 10001);
            EXPECT_TRUE(s->catalogue.occupied(109999));
            // Only name order fixes which title ends the block; in the other order it would depend
            // on the files' times.
            if (mode == kNameOrder) {
                EXPECT_EQ(s->catalogue.title(109999), "09999");
            }
        }
        addSongFile(home, u"A/more.mp4"_s);
        auto s = scan(home, kUpdateTimeOrder);
        EXPECT_EQ(s->failure(), ScanFailure::Limit);
        EXPECT_TRUE(s->status.message().endsWith(u"\r\nA"_s));
        EXPECT_EQ(s->catalogue.title(110000), "b");  // nothing spilled into B's block
        EXPECT_FALSE(s->catalogue.occupied(110001));
    }
}

TEST(Scan, AFolderThatCannotBeReadIsReported)
{
    TempHome home;
    addSongFile(home, u"A/a.mp4"_s);
    home.mkdir(u"movies"_s);
    // QFile::link takes the target first and the link name second, so the two links point at each
    // other and neither can be resolved. The readable folder A does not keep the scan from
    // failing.
    QFile::link(home.path(u"movies/loop2"_s), home.path(u"movies/loop1"_s));
    QFile::link(home.path(u"movies/loop1"_s), home.path(u"movies/loop2"_s));
    auto s = scan(home, kUpdateTimeOrder);
    EXPECT_EQ(s->failure(), ScanFailure::Unreadable);
    EXPECT_TRUE(s->status.message().contains(u"loop1"_s));
}

// A library copied from a Windows disk: a folder and files named in CP932 bytes, one name with a
// byte that is neither UTF-8 nor CP932. Every entry keeps its place, so the numbers, titles and
// order are those of the same library named in UTF-8, and every song's path opens its file.
TEST(Scan, NamesInCp932BytesKeepTheirPlaceAndOpen)
{
    for (int mode : {kUpdateTimeOrder, kNameOrder}) {
        // The UTF-8 library runs first and leaves its songs here for the CP932 run to be compared
        // with, so the order of the inner loop matters.
        QStringList twinSongs;
        for (bool cp932 : {false, true}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (cp932 ? " CP932" : " UTF-8"));
            TempHome home;
            vemo::test::WindowsNamedLibrary library(home, cp932);
            auto s = scan(home, mode);
            ASSERT_TRUE(s->status.ok()) << s->status.message().toStdString();
            QStringList songs;
            for (int n : s->catalogue.occupiedNumbers()) {
                // Folder and file name are part of the entry so that a wrongly decoded name shows
                // up even where number and title agree.
                songs << QString::number(n) + u' ' + s->catalogue.title(n) + u' ' + s->catalogue.folder(n) +
                             u'/' + s->catalogue.fileName(n);
                EXPECT_TRUE(vemo::platform::pathInfo(s->catalogue.path(home.path(), n)).isFile) << n;
            }
            if (mode == kUpdateTimeOrder) {
                EXPECT_EQ(contents(s->catalogue), vemo::test::WindowsNamedLibrary::expectedSongs());
            }
            if (!cp932) {
                twinSongs = songs;
            } else {
                EXPECT_EQ(songs, twinSongs);
            }
            EXPECT_EQ(s->catalogue.folderInSlot(1), u"アニメ"_s);
            // The decoded path has to lead back to the exact bytes on disk, or a song could be
            // listed but not opened.
            EXPECT_EQ(vemo::platform::fileSystemPath(home.path(vemo::test::WindowsNamedLibrary::openingFile())),
                      library.bytesOf(vemo::test::WindowsNamedLibrary::openingFile()));
        }
    }
}
