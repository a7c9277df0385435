#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include "app/CommandLine.h"

using namespace vemo::app;

namespace {

std::vector<Command> sampleTable(QStringList* seen)
{
    return {
        {"scan", "scan [--from-db]   走査する", [seen](const QStringList& a) { *seen = a; return 0; }},
        {"fail", "fail   失敗する", [](const QStringList&) { return 1; }},
    };
}

}  // namespace

TEST(CommandLineParse, Table)
{
    QStringList seen;
    const auto table = sampleTable(&seen);
    const struct {
        QStringList args;
        CommandLine::Kind kind;
        QString home;
        QStringList commandArgs;
    } cases[] = {
        {{}, CommandLine::Gui, "", {}},
        {{"--home", "/h"}, CommandLine::Gui, "/h", {}},
        {{"--home=/h"}, CommandLine::Gui, "/h", {}},
        {{"--help"}, CommandLine::Help, "", {}},
        {{"-h"}, CommandLine::Help, "", {}},
        {{"--version"}, CommandLine::Version, "", {}},
        {{"--version", "--home", "/h"}, CommandLine::Version, "/h", {}},
        {{"--version", "extra"}, CommandLine::UsageError, "", {}},
        {{"--home"}, CommandLine::UsageError, "", {}},
        {{"--bogus"}, CommandLine::UsageError, "", {}},
        {{"nope"}, CommandLine::UsageError, "", {}},
        {{"scan"}, CommandLine::Run, "", {}},
        {{"--home", "/h", "scan", "--from-db"}, CommandLine::Run, "/h", {"--from-db"}},
        {{"scan", "x", "--home", "/h"}, CommandLine::Run, "/h", {"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine line = parseCommandLine(c.args, table);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.home, c.home);
        if (c.kind == CommandLine::Run) {
            ASSERT_NE(line.command, nullptr);
            EXPECT_EQ(line.command->name, "scan");
            EXPECT_EQ(line.args, c.commandArgs);
        }
        if (c.kind == CommandLine::UsageError)
            EXPECT_FALSE(line.error.isEmpty());
    }
}

TEST(CommandLineRun, ExitStatusAndOutput)
{
    QStringList seen;
    const auto table = sampleTable(&seen);
    QString outText, errText;
    QTextStream out(&outText), err(&errText);

    EXPECT_EQ(runHeadless(parseCommandLine({"--version"}, table), table, out, err), 0);
    EXPECT_EQ(outText, "2.00\n");

    outText.clear();
    EXPECT_EQ(runHeadless(parseCommandLine({"--help"}, table), table, out, err), 0);
    EXPECT_TRUE(outText.contains("vemo scan [--from-db]   走査する\n"));
    EXPECT_TRUE(outText.contains("vemo fail   失敗する\n"));
    EXPECT_TRUE(outText.contains("--home DIR"));

    EXPECT_EQ(runHeadless(parseCommandLine({"scan", "a", "b"}, table), table, out, err), 0);
    EXPECT_EQ(seen, (QStringList{"a", "b"}));
    EXPECT_EQ(runHeadless(parseCommandLine({"fail"}, table), table, out, err), 1);

    EXPECT_EQ(runHeadless(parseCommandLine({"nope"}, table), table, out, err), 2);
    EXPECT_TRUE(errText.contains("nope"));
}

// The program itself: headless commands need no display.
TEST(CommandLineProgram, RunsWithoutADisplay)
{
    const QString program = QStringLiteral(VEMO_PROGRAM);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    const struct {
        QStringList args;
        int status;
        QByteArray stdoutStart;
    } cases[] = {
        {{"--version"}, 0, "2.00\n"},
        {{"--help"}, 0, "使い方: vemo"},
        {{"--home", "/nonexistent", "--version"}, 0, "2.00\n"},
        {{"no-such-command"}, 2, ""},
        {{"--home"}, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, c.args);
        ASSERT_TRUE(p.waitForFinished(20000)) << "could not run " << program.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), c.status) << p.readAllStandardError().toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().startsWith(c.stdoutStart));
    }
}
