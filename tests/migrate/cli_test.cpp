/*
 * Drives the migration through its command line, in-process through runCommandLine and once as a
 * separate program. The tests fill a temporary pord folder, pass it with a temporary tool folder
 * as arguments, then compare the exit status, the printed texts and the files on disk. The
 * expected status is 0 for success or help, 1 when a song fails or the pord folder is wrong, and 2
 * for arguments that cannot be used.
 */
#include <gtest/gtest.h>

#include <QProcess>

#include "MigrateTestSupport.h"
#include "platform/AppFolder.h"

using namespace vemo::migrate;
using namespace vemo::migrate::test;
using vemo::test::TempHome;

namespace {

// Stands in for standard output and standard error. Each callback call becomes one list entry, so
// a test can check a text by its position.
struct Cli {
    QStringList out;
    QStringList err;
    int run(const QStringList& args)
    {
        const int status = runCommandLine(args, [this](const QString& t) { out.append(t); },
                                          [this](const QString& t) { err.append(t); });
        // Clears the process-wide app folder, so that one set during this run cannot carry over
        // into the next test.
        vemo::platform::setAppFolder({});
        return status;
    }
};

}  // namespace

TEST(CommandLine, MigratesWithoutDialogsAndPrintsTheTexts)
{
    TempHome tool, pord;
    writePord(pord, {{"123456", "Blue"}});
    Cli cli;
    EXPECT_EQ(cli.run({"--pord", pord.path(), "--yes", "--home", tool.path()}), 0);
    EXPECT_TRUE(tool.exists("change_pord2vemo/12/Blue.flv"));
    // An ASSERT because the indexes below need all three entries: warning, folder prompt with its
    // answer, result.
    ASSERT_EQ(cli.out.size(), 3);
    EXPECT_EQ(cli.out[0], warningText());
    EXPECT_EQ(cli.out[1], folderPrompt() + ": " + pord.path());
    EXPECT_EQ(cli.out[2], successText());
    EXPECT_TRUE(cli.err.isEmpty());
}

TEST(CommandLine, ExitsWithOneOnFailures)
{
    TempHome tool, pord;
    writePord(pord, {{"123456", "Blue", false}});
    Cli cli;
    // Uses the joined "--name=value" form and the short "-y", where the test above passes names
    // and values separately.
    EXPECT_EQ(cli.run({"--pord=" + pord.path(), "-y", "--home=" + tool.path()}), 1);
    EXPECT_EQ(cli.out.value(2), failureSummaryText(1));
    EXPECT_EQ(reportLines(tool), QStringList{QStringLiteral("ERR(元動画がない)  > 123456 Blue")});

    // The tool folder holds no db/musiclist.txt. The arguments are well formed, so the status is 1
    // and not 2.
    Cli wrongFolder;
    EXPECT_EQ(wrongFolder.run({"--pord", tool.path(), "--yes", "--home", tool.path()}), 1);
    EXPECT_EQ(wrongFolder.out.value(2), invalidPathText());
}

TEST(CommandLine, UsageErrorsMoveNothing)
{
    TempHome tool, pord;
    writePord(pord, {{"123456", "Blue"}});
    const QList<QStringList> cases{
        {"--pord", pord.path(), "--home", tool.path()},                 // no --yes
        {"--yes", "--home", tool.path()},                               // no --pord
        {"--pord", pord.path(), "--yes", "--home"},                     // --home without folder
        {"--pord", pord.path(), "--yes", "--frobnicate", "--home", tool.path()},
        {"--pord"},
    };
    for (const QStringList& args : cases) {
        Cli cli;
        EXPECT_EQ(cli.run(args), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(cli.out.isEmpty());
        EXPECT_FALSE(cli.err.isEmpty());
    }
    // The library is valid, so a case that got as far as migrating would have moved this video,
    // even the one whose --home has no folder.
    EXPECT_TRUE(pord.exists("src/123456"));
    EXPECT_FALSE(tool.exists("change_pord2vemo"));

    Cli help;
    EXPECT_EQ(help.run({"--help"}), 0);
    EXPECT_TRUE(help.out.value(0).startsWith("usage: pord2vemo"));
}

TEST(CommandLine, TheProgramRunsHeadless)
{
    TempHome tool, pord;
    // "a/b" cannot be a file name, so one song moves and one fails: exit code 1 together with a
    // moved Blue.
    writePord(pord, {{"123456", "Blue"}, {"234567", "a/b"}});
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral(PORD2VEMO_PROGRAM),
            {"--pord", pord.path(), "--yes", "--home", tool.path()});
    ASSERT_TRUE(p.waitForFinished(30000)) << p.errorString().toStdString();
    // Checked first because the exit code means nothing after a crash.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(out.startsWith(warningText() + "\n")) << out.toStdString();
    EXPECT_TRUE(out.endsWith(failureSummaryText(1) + "\n")) << out.toStdString();
    EXPECT_TRUE(tool.exists("change_pord2vemo/12/Blue.flv"));
    EXPECT_EQ(reportLines(tool), QStringList{QStringLiteral("ERR(ファイル名不正)> 234567 a/b")});
}
