#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "app/CommandLine.h"
#include "support/TestSupport.h"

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
        if (c.kind == CommandLine::UsageError) {
            EXPECT_FALSE(line.error.isEmpty());
        }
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

namespace {

struct ProgramRun {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out, err;
    QStringList loaded;  // every shared object the dynamic loader opened, as it names them
};

// Runs `program` with the dynamic loader reporting each file it opens (LD_DEBUG=files) and no
// display.
ProgramRun runTraced(const QString& program, const QStringList& args, const QString& workingFolder,
                     const QString& platform = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    if (!platform.isEmpty())
        env.insert("QT_QPA_PLATFORM", platform);
    env.insert("LD_DEBUG", "files");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingFolder);
    p.start(program, args);
    ProgramRun run;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "did not end: " << program.toStdString() << ' ' << args.join(' ').toStdString();
        return run;
    }
    run.crashed = p.exitStatus() != QProcess::NormalExit;
    run.exitCode = p.exitCode();
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    static const QRegularExpression opened(QStringLiteral("\\bfile=(\\S+) +\\[\\d+\\]; +(needed|dynamically loaded)"));
    for (auto it = opened.globalMatch(QString::fromLocal8Bit(run.err)); it.hasNext();)
        run.loaded.append(it.next().captured(1));
    return run;
}

// The files whose names match the pattern, one string.
std::string matching(const QStringList& files, const QString& pattern)
{
    return files.filter(QRegularExpression(pattern)).join(' ').toStdString();
}

}  // namespace

// The headless commands start with Qt Core alone: none of them may load the window toolkit,
// OpenGL, the player, the web client or the reservation page's server, whatever code a change
// links into the program.
TEST(CommandLineProgram, HeadlessCommandsLoadNoWindowLibraries)
{
    vemo::test::TempHome home;
    home.write("movies/F00 POP/【POP】first song.mp4", {});
    home.write("movies/F00 POP/second song.mp4", {});
    home.write("system/setlist.txt", "100000\r\n");
    const QString program = QStringLiteral(VEMO_PROGRAM);
    // The reservation page's module and its HTTP library are for `vemo web` alone.
    const QString window =
        QStringLiteral("libQt6(Gui|Widgets|OpenGL)|libmpv|libcurl|lib(E?GL|GLX|OpenGL)\\.|vemo-gui|vemo-web|libcpp-httplib");
    const QList<QStringList> commands = {
        {"--version"},
        {"--help"},
        {"build-db", "--home", home.path()},
        {"scan", "--home", home.path()},
        {"scan", "--from-db", "--home", home.path()},
        {"export-html", "--home", home.path()},
        {"check-setlist", "--home", home.path()},
    };
    for (const QStringList& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProgramRun run = runTraced(program, args, home.path());
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 0) << run.err.right(2000).toStdString();
        // The trace works: Qt Core itself shows in it.
        EXPECT_NE(matching(run.loaded, "libQt6Core"), "") << run.err.left(2000).toStdString();
        EXPECT_EQ(matching(run.loaded, window), "");
    }
}

// Without a command the program loads its window module from the folder of the program file,
// through a symbolic link too (as <prefix>/bin/vemo of an installed copy) and whatever the
// current folder; a program file without the module beside it says so and ends with status 1.
TEST(CommandLineProgram, WindowModuleIsFoundBesideTheProgramFile)
{
    vemo::test::TempHome place;
    const QString program = QStringLiteral(VEMO_PROGRAM);
    const QString module = QStringLiteral(VEMO_GUI_MODULE);
    place.mkdir("bin");
    ASSERT_TRUE(QFile::link(program, place.path("bin/vemo")));
    place.mkdir("alone");
    ASSERT_TRUE(QFile::copy(program, place.path("alone/vemo")));

    {
        SCOPED_TRACE("through a symbolic link");
        // A platform Qt does not have: QApplication, in the module, ends the program at once.
        const ProgramRun run = runTraced(place.path("bin/vemo"), {"--home", place.path()}, place.path(),
                                         "no-such-platform");
        EXPECT_EQ(matching(run.loaded, "^" + QRegularExpression::escape(module) + "$"), module.toStdString())
            << run.err.right(2000).toStdString();
        EXPECT_NE(matching(run.loaded, "libQt6Widgets"), "");
        EXPECT_TRUE(run.err.contains("no-such-platform"));
        EXPECT_TRUE(run.crashed || run.exitCode != 0);
    }
    {
        SCOPED_TRACE("without the module");
        const ProgramRun run = runTraced(place.path("alone/vemo"), {"--home", place.path()}, place.path());
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 1);
        const QString err = QString::fromLocal8Bit(run.err);
        EXPECT_TRUE(err.contains("vemo: ウィンドウの部品を読み込めません: " + place.path("alone/vemo-gui.so")))
            << run.err.right(2000).toStdString();
        EXPECT_EQ(matching(run.loaded, "libQt6Widgets|libmpv"), "");
    }
}
