/*
 * Runs the whole migration on small temporary libraries, then tests the list reader, the number
 * parser, the title check and the caption text directly. In most tests a MigrationRun is prepared
 * with songs and, where needed, other dialog answers or files in the way. Then go() runs the
 * migration, and the test compares the outcome, the recorded dialogs and captions, err.txt and
 * both folders. Preparation has to come before go(), which reads the library and asks the dialogs
 * as it runs.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "MigrateTestSupport.h"
#include "platform/TextCodec.h"

using namespace vemo::migrate;
using namespace vemo::migrate::test;
using vemo::test::TempHome;

namespace {

// One run of "update now" with the pord folder answered and every caption recorded.
struct MigrationRun {
    // Receives change_pord2vemo and err.txt, while pord is the library that videos are moved out
    // of.
    TempHome tool;
    TempHome pord;
    ScriptedDialogs dialogs;
    QStringList captions;
    RunResult result;

    MigrationRun() { dialogs.textWhenNoneLeft = pord.path(); }
    // Can be called again on the same object to test a repeated run. The result is replaced, but
    // captions and recorded dialogs pile up unless the test clears them.
    const RunResult& go()
    {
        result = runUpdateNow(dialogs, tool.path(), [this](const QString& c) { captions.append(c); });
        return result;
    }
};

// Relative to the tool folder and ending in a slash, so that "12/Blue.flv" can be appended
// directly.
const QString kOut = QStringLiteral("change_pord2vemo/");

}  // namespace

TEST(Pord2Vemo, MovesEachVideoIntoTheFolderOfItsFirstTwoDigits)
{
    MigrationRun run;
    writePord(run.pord, {{"123456", "Blue"}, {"234567", QStringLiteral("夏の歌")}});
    run.go();

    EXPECT_EQ(run.result.outcome, RunOutcome::Succeeded);
    EXPECT_EQ(run.tool.read(kOut + "12/Blue.flv"), QByteArray("video 123456"));
    EXPECT_EQ(run.tool.read(kOut + QStringLiteral("23/夏の歌.flv")), QByteArray("video 234567"));
    EXPECT_FALSE(run.pord.exists("src/123456"));
    EXPECT_FALSE(run.pord.exists("src/234567"));
    EXPECT_FALSE(run.tool.exists("err.txt"));

    EXPECT_EQ(run.dialogs.questions(), QStringList{warningText()});
    // Six line breaks, so the warning is seven lines long.
    EXPECT_EQ(warningText().count('\n'), 6);
    EXPECT_EQ(run.dialogs.folderDefault(), run.tool.path());
    EXPECT_EQ(run.dialogs.messages(), QStringList{successText()});
    // Reading counts the records finished before the current one, from 0, with "*" for the unknown
    // total. Moving counts from 1: the first of two songs gives 1/2 and 50%.
    const QStringList captions{"reading list...0/*", "reading list...1/*", "change...1/2[50%] > Blue",
                               QStringLiteral("change...2/2[100%] > 夏の歌")};
    EXPECT_EQ(run.captions, captions);
}

TEST(Pord2Vemo, ThreeFailuresAreListedInOrderAndCounted)
{
    MigrationRun run;
    // 123456 and 124000 both lead to 12/Blue.flv. The earlier song in the list gets the name and
    // the later one is reported.
    writePord(run.pord, {{"123456", "Blue"},
                         {"124000", "Blue"},      // same title, same folder
                         {"130000", "AC/DC"},     // "/" in the name
                         {"140000", "a:b"},       // ":" in the name
                         {"150000", "Fine"}});
    run.go();

    EXPECT_EQ(run.result.outcome, RunOutcome::HadFailures);
    const QStringList expected{QStringLiteral("ERR(同じファイル名)> 124000 Blue"),
                               QStringLiteral("ERR(ファイル名不正)> 130000 AC/DC"),
                               QStringLiteral("ERR(ファイル名不正)> 140000 a:b")};
    EXPECT_EQ(reportLines(run.tool), expected);
    // err.txt is CP932 with CR LF line ends.
    EXPECT_EQ(run.tool.read("err.txt"), vemo::platform::encodeCp932(expected.join("\r\n") + "\r\n"));
    // Written out in full instead of calling failureSummaryText, so that the wording and the count
    // 3 are checked too.
    EXPECT_EQ(run.dialogs.messages(),
              QStringList{QStringLiteral("3件の動画が正常に処理できませんでした。詳細は、err.txtに記載しております")});

    // The failed videos stay where they were; the first Blue is not replaced.
    EXPECT_EQ(run.tool.read(kOut + "12/Blue.flv"), QByteArray("video 123456"));
    EXPECT_TRUE(run.pord.exists("src/124000"));
    EXPECT_TRUE(run.pord.exists("src/130000"));
    EXPECT_TRUE(run.pord.exists("src/140000"));
    // A refused title must not leave an empty folder behind for its number.
    EXPECT_FALSE(run.tool.exists(kOut + "13"));
    EXPECT_FALSE(run.tool.exists(kOut + "14"));
    EXPECT_EQ(run.tool.read(kOut + "15/Fine.flv"), QByteArray("video 150000"));
}

TEST(Pord2Vemo, OnlyTheFailingSongIsListedAmongGoodOnes)
{
    MigrationRun run;
    // The song without a video comes first, which shows that a failure does not end the run for
    // the songs after it.
    writePord(run.pord, {{"111111", "Missing", false}, {"123456", "Blue"}, {"200000", "Red"}});
    run.go();

    EXPECT_EQ(reportLines(run.tool), QStringList{QStringLiteral("ERR(元動画がない)  > 111111 Missing")});
    EXPECT_EQ(run.dialogs.messages(), QStringList{failureSummaryText(1)});
    EXPECT_TRUE(run.dialogs.messages().value(0).startsWith(QStringLiteral("1件の")));
    EXPECT_TRUE(run.tool.exists(kOut + "12/Blue.flv"));
    EXPECT_TRUE(run.tool.exists(kOut + "20/Red.flv"));
}

// A title with a leading "." would become a hidden file that vemo never lists: refused and kept.
// Titles ending in "." or a space make good names (".flv" follows them) and are moved.
TEST(Pord2Vemo, LeadingDotIsRefusedTrailingDotAndSpaceAreMoved)
{
    MigrationRun run;
    writePord(run.pord, {{"123456", ".hidden"}, {"124000", "Mr."}, {"125000", "Blue "}});
    run.go();

    EXPECT_EQ(reportLines(run.tool), QStringList{QStringLiteral("ERR(ファイル名不正)> 123456 .hidden")});
    EXPECT_TRUE(run.pord.exists("src/123456"));
    EXPECT_FALSE(run.tool.exists(kOut + "12/.hidden.flv"));
    EXPECT_EQ(run.tool.read(kOut + "12/Mr..flv"), QByteArray("video 124000"));
    EXPECT_EQ(run.tool.read(kOut + "12/Blue .flv"), QByteArray("video 125000"));
    EXPECT_EQ(run.dialogs.messages(), QStringList{failureSummaryText(1)});
}

TEST(Pord2Vemo, NonNumericNumberLineIsSkippedAndReported)
{
    MigrationRun run;
    // "12x456" starts with two digits, so looking only at the folder part would let it through.
    // The whole line has to be a number, and a sign is refused as well.
    writePord(run.pord, {{"abc", "Letters"}, {"12x456", "Mixed"}, {"-123456", "Negative"}, {"123456", "Blue"}});
    run.go();

    const QStringList expected{QStringLiteral("ERR(番号不正)> abc Letters"),
                               QStringLiteral("ERR(番号不正)> 12x456 Mixed"),
                               QStringLiteral("ERR(番号不正)> -123456 Negative")};
    EXPECT_EQ(reportLines(run.tool), expected);
    EXPECT_EQ(run.dialogs.messages(), QStringList{failureSummaryText(3)});
    // A video named by the bad number line exists, and it is left in place.
    EXPECT_TRUE(run.pord.exists("src/abc"));
    EXPECT_TRUE(run.tool.exists(kOut + "12/Blue.flv"));
}

TEST(Pord2Vemo, EmptyListSucceedsAndKeepsAnOldReport)
{
    MigrationRun run;
    // A list of zero bytes is a valid library without songs, not a wrong folder.
    run.pord.write("db/musiclist.txt", "");
    run.tool.write("err.txt", "old report\r\n");
    run.go();

    EXPECT_EQ(run.result.outcome, RunOutcome::Succeeded);
    EXPECT_EQ(run.dialogs.messages(), QStringList{successText()});
    // The report is written only when there are failures, so a run without any leaves an earlier
    // one as it was.
    EXPECT_EQ(run.tool.read("err.txt"), QByteArray("old report\r\n"));
    // The output folder is created even when there is nothing to move.
    EXPECT_TRUE(QFileInfo(run.tool.path("change_pord2vemo")).isDir());
}

TEST(Pord2Vemo, SecondRunReportsTheMovedSongsAsMissing)
{
    MigrationRun run;
    writePord(run.pord, {{"123456", "Blue"}, {"234567", "Red"}});
    run.go();
    ASSERT_EQ(run.result.outcome, RunOutcome::Succeeded);
    // The first run left no err.txt. This old text must be gone after the second run, whose
    // failures replace the report instead of being added to it.
    run.tool.write("err.txt", "old report\r\n");

    // Drops the first run's boxes, so that messages() below holds only the second run's summary.
    run.dialogs.boxes.clear();
    run.go();
    const QStringList expected{QStringLiteral("ERR(元動画がない)  > 123456 Blue"),
                               QStringLiteral("ERR(元動画がない)  > 234567 Red")};
    EXPECT_EQ(reportLines(run.tool), expected);
    EXPECT_EQ(run.dialogs.messages(), QStringList{failureSummaryText(2)});
    // The missing source is reported without touching the video that the first run moved.
    EXPECT_EQ(run.tool.read(kOut + "12/Blue.flv"), QByteArray("video 123456"));
}

TEST(Pord2Vemo, StopsBeforeMovingWhenNotConfirmedOrTheFolderIsWrong)
{
    {
        MigrationRun run;  // No to the warning: nothing else is asked
        writePord(run.pord, {{"123456", "Blue"}});
        // Overrides the Yes that ScriptedDialogs sets in its constructor.
        run.dialogs.answerWhenNoneLeft = false;
        EXPECT_EQ(run.go().outcome, RunOutcome::Cancelled);
        EXPECT_TRUE(run.dialogs.prompts().isEmpty());
        EXPECT_TRUE(run.dialogs.messages().isEmpty());
        EXPECT_TRUE(run.pord.exists("src/123456"));
        EXPECT_FALSE(run.tool.exists("change_pord2vemo"));
    }
    {
        MigrationRun run;  // empty answer or Cancel
        writePord(run.pord, {{"123456", "Blue"}});
        run.dialogs.textWhenNoneLeft.clear();
        EXPECT_EQ(run.go().outcome, RunOutcome::Cancelled);
        EXPECT_TRUE(run.dialogs.messages().isEmpty());
        EXPECT_FALSE(run.tool.exists("change_pord2vemo"));
    }
    for (const char* broken : {"no list", "list is a folder"}) {
        MigrationRun run;
        // A video is present in both cases, so the missing or unreadable list alone has to make
        // the folder invalid.
        run.pord.write("src/123456", "video");
        if (QByteArray(broken) == "list is a folder")
            run.pord.mkdir("db/musiclist.txt");
        EXPECT_EQ(run.go().outcome, RunOutcome::InvalidPath) << broken;
        EXPECT_EQ(run.dialogs.messages(), QStringList{QStringLiteral("入力されたパスは不正です")});
        // The list is checked before anything is created, so a wrong folder leaves neither output
        // nor report.
        EXPECT_FALSE(run.tool.exists("change_pord2vemo"));
        EXPECT_FALSE(run.tool.exists("err.txt"));
    }
}

TEST(Pord2Vemo, AMoveThatFailsForAnotherReasonIsReportedNotTakenForSuccess)
{
    MigrationRun run;
    writePord(run.pord, {{"123456", "Blue"}, {"234567", "Red"}});
    // A plain file in this place keeps the folder 12 from being created, so Blue cannot be moved.
    // Red goes to folder 23 and is not affected.
    run.tool.write(kOut + "12", "a file where the folder 12 should be");
    run.go();

    EXPECT_EQ(run.result.outcome, RunOutcome::HadFailures);
    EXPECT_EQ(reportLines(run.tool), QStringList{QStringLiteral("ERR(移動失敗)> 123456 Blue")});
    EXPECT_EQ(run.dialogs.messages(), QStringList{failureSummaryText(1)});
    EXPECT_TRUE(run.pord.exists("src/123456"));
    EXPECT_TRUE(run.tool.exists(kOut + "23/Red.flv"));
}

TEST(Pord2Vemo, AReportThatCannotBeWrittenIsSaid)
{
    MigrationRun run;
    writePord(run.pord, {{"123456", "Blue", false}});
    // A folder named err.txt makes opening the report for writing fail.
    run.tool.mkdir("err.txt");
    run.go();

    EXPECT_EQ(run.result.outcome, RunOutcome::HadFailures);
    EXPECT_FALSE(run.result.reportWritten.ok());
    // The summary comes first and the write error second. Without the second message the user
    // would look for details in a report that does not exist.
    ASSERT_EQ(run.dialogs.messages().size(), 2);
    EXPECT_EQ(run.dialogs.messages()[0], failureSummaryText(1));
    EXPECT_EQ(run.dialogs.messages()[1], run.result.reportWritten.message());
    EXPECT_TRUE(run.dialogs.messages()[1].contains("err.txt"));
}

// A rename cannot cross file systems, so here the video's bytes have to be copied and the source
// removed. The test needs two file systems and is skipped where the machine offers only one.
TEST(Pord2Vemo, MovesAcrossFileSystems)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/pord2vemo-test-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm";
    TempHome tool;
    // Equal st_dev values mean the same file system, where a plain rename would do and the test
    // would prove nothing.
    struct stat a {}, b {};
    if (::stat(QFile::encodeName(shm.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(tool.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "the temporary folder and /dev/shm are one file system";

    // Builds by hand the layout that writePord makes, because the library must lie in /dev/shm and
    // not in a TempHome.
    QDir().mkpath(shm.path() + "/db");
    QDir().mkpath(shm.path() + "/src");
    QFile list(shm.path() + "/db/musiclist.txt");
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Plain ASCII has the same bytes in CP932, so no encoding step is needed.
    list.write("123456\r\nBlue\r\n0\r\n234567\r\nTaken\r\n0\r\n");
    list.close();
    const QByteArray video(300000, 'v');
    for (const char* n : {"123456", "234567"}) {
        QFile f(shm.path() + "/src/" + n);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(video);
    }
    // Takes the target name of the second song before the run.
    tool.write(kOut + "23/Taken.flv", "already here");

    ScriptedDialogs dialogs;
    dialogs.textWhenNoneLeft = shm.path();
    const RunResult r = runUpdateNow(dialogs, tool.path());
    // Compares the full content, so a copy cut short would show.
    EXPECT_EQ(tool.read(kOut + "12/Blue.flv"), video);
    EXPECT_FALSE(QFile::exists(shm.path() + "/src/123456"));
    // Across file systems too an existing file is never replaced, and the source stays.
    EXPECT_EQ(tool.read(kOut + "23/Taken.flv"), QByteArray("already here"));
    EXPECT_TRUE(QFile::exists(shm.path() + "/src/234567"));
    EXPECT_EQ(r.migration.failures, QStringList{QStringLiteral("ERR(同じファイル名)> 234567 Taken")});
}

TEST(SongList, ReadsRecordsOfThreeLines)
{
    // In the literal below, the byte order mark is a string of its own because a hex escape would
    // otherwise take in the digits of 123456.
    TempHome pord;
    // UTF-8 with BOM, LF line ends, a blank record, and a last record without its third line.
    pord.write("list.txt", "\xEF\xBB\xBF" "123456\nPok\xC3\xA9mon\nx\n\n\n\n234567\nRed");
    QStringList captions;
    auto records = readSongList(pord.path("list.txt"), [&](const QString& c) { captions.append(c); });
    ASSERT_TRUE(records.ok()) << records.message().toStdString();
    // The blank record is dropped. An ASSERT, since the at() calls below need both records.
    ASSERT_EQ(records->size(), 2);
    EXPECT_EQ(records->at(0).numberLine, "123456");
    EXPECT_EQ(records->at(0).title, QStringLiteral("Pokémon"));
    EXPECT_EQ(records->at(0).extra, "x");
    EXPECT_EQ(records->at(1).numberLine, "234567");
    EXPECT_EQ(records->at(1).title, "Red");
    // A third line missing at the end of the file reads as empty and does not cost the record.
    EXPECT_EQ(records->at(1).extra, "");
    // The blank record has no caption and does not raise the count, so two records give 0 and 1.
    EXPECT_EQ(captions, (QStringList{"reading list...0/*", "reading list...1/*"}));

    EXPECT_FALSE(readSongList(pord.path("missing.txt")).ok());
}

TEST(SongList, NumberLines)
{
    struct Case {
        const char* line;
        std::optional<qint64> number;
    };
    // Spaces around the number and leading zeros are accepted, but a space inside, a sign or a
    // decimal point is not. Twenty nines exceed the largest qint64, about 9.2 * 10^18, and give no
    // number instead of a wrapped one.
    const Case cases[] = {{"123456", 123456},  {" 123456 ", 123456}, {"0123456", 123456}, {"5", 5},
                          {"", std::nullopt},  {"abc", std::nullopt}, {"12 34", std::nullopt},
                          {"+1", std::nullopt}, {"1.5", std::nullopt}, {"99999999999999999999", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(parseSongNumber(QString::fromUtf8(c.line)), c.number) << c.line;
}

TEST(SongList, TitlesThatMakeValidFileNames)
{
    const QString longTitle(251, QChar('a'));      // + ".flv" = 255 characters
    // The limit counts UTF-8 bytes, not characters. Each of these takes 3 bytes, so 84 of them
    // with ".flv" make 256, one too many, while 83 make 253 and fit.
    const QString longJapanese(84, QChar(0x3042));  // 252 bytes + 4
    // Besides forbidden characters, the table covers Windows device names, which are refused in
    // either case and with an extension, as in "nul.txt". Only the whole name counts: "COM10" and
    // "CONSOLE" merely begin like one and are valid.
    const struct {
        QString title;
        bool valid;
    } cases[] = {
        {"Blue", true},
        {QStringLiteral("夏の歌【Pop】"), true},
        {"Pokémon ~ live", true},
        {"a.b", true},
        {"", false},
        {"AC/DC", false},
        {"a\\b", false},
        {"a:b", false},
        {"a*b", false},
        {"why?", false},
        {"say \"hi\"", false},
        {"<tag>", false},
        {"a|b", false},
        {"tab\there", false},
        {QString("del") + QChar(0x7f), false},
        {"ends with dot.", true},      // "ends with dot..flv" is a good name everywhere
        {"ends with space ", true},
        {".hidden", false},            // would be a hidden file that vemo never lists
        {". leading dot", false},
        {"..", false},
        {"CON", false},
        {"nul.txt", false},
        {"com1", false},
        {"COM10", true},
        {"CONSOLE", true},
        {longTitle, true},
        {longTitle + "a", false},
        {longJapanese, false},
        {longJapanese.left(83), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidTitle(c.title), c.valid) << c.title.toStdString();
}

TEST(SongList, ChangeCaptionUsesTheExactPercentage)
{
    // The index starts at 0 and is shown plus one. The percentage is rounded down: 1 of 3 gives
    // 33.
    EXPECT_EQ(changeCaption(0, 3, "Blue"), "change...1/3[33%] > Blue");
    EXPECT_EQ(changeCaption(28, 100, "x"), "change...29/100[29%] > x");  // 0.29 * 100 in floating point is 28.99...
    // An empty title keeps the separator and its trailing space.
    EXPECT_EQ(changeCaption(2, 3, ""), "change...3/3[100%] > ");
}
