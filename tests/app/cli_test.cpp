#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "app/CommandLine.h"
#include "support/TestSupport.h"

#include <unistd.h>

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
        // The show's screen for one run: only where the windows open.
        {{"--show-screen", "HDMI-1"}, CommandLine::Gui, "", {}},
        {{"--show-screen=2", "--home", "/h"}, CommandLine::Gui, "/h", {}},
        {{"--show-screen"}, CommandLine::UsageError, "", {}},
        {{"--show-screen="}, CommandLine::UsageError, "", {}},
        {{"--show-screen", "2", "scan"}, CommandLine::UsageError, "", {}},
        {{"--show-screen", "2", "--version"}, CommandLine::UsageError, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine line = parseCommandLine(c.args, table);
        EXPECT_EQ(line.kind, c.kind);
        EXPECT_EQ(line.home, c.home);
        if (c.kind == CommandLine::Gui && c.args.join(' ').contains("--show-screen")) {
            EXPECT_FALSE(line.showScreen.isEmpty());
        }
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
    vemo::test::TempHome home;
    home.mkdir("movies");
    home.mkdir("system");
    const struct {
        QStringList args;
        int status;
        QByteArray stdoutStart;
    } cases[] = {
        {{"--version"}, 0, "2.00\n"},
        {{"--help"}, 0, "使い方: vemo"},
        {{"--home", "/nonexistent", "--version"}, 0, "2.00\n"},
        {{"no-such-command"}, 2, ""},
        {{"history", "--since", "yesterday"}, 2, ""},
        {{"--home"}, 2, ""},
        // The list names its columns, then the advertisement (not measured here).
        {{"analyze", "--list", "--home", home.path()}, 0,
         "番号\tLUFS\tdBTP\t長さ\tゲイン(dB)\t備考\n広告\t-\t-\t-\t0.00\t"},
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
    // glibc 2.41 (Debian 13) also names a loaded file again for each library that binds a symbol
    // to it ("needed by ... (relocation dependency)"): each file counts once.
    run.loaded.removeDuplicates();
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
        QStringLiteral("libQt6(Gui|Widgets|OpenGL)|libmpv|libcurl|lib(E?GL|GLX|OpenGL)\\.|vemo-gui|vemo-web|libmicrohttpd");
    const QList<QStringList> commands = {
        {"--version"},
        {"--help"},
        {"build-db", "--home", home.path()},
        {"scan", "--home", home.path()},
        {"scan", "--from-db", "--home", home.path()},
        {"export-html", "--home", home.path()},
        {"check-setlist", "--home", home.path()},
        {"analyze", "--home", home.path()},
        {"analyze", "--list", "--home", home.path()},
        {"history", "--home", home.path()},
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

namespace {

struct LayoutRun {
    int exitCode = -1;
    QString out, err;
};

// Runs a copy of the program as `user` (a user id; -1: as this process) with the given
// environment additions. Root passes every permission check, so a read-only program folder is
// only read-only to another user: setpriv runs the program as that user.
LayoutRun runAs(int user, const QString& program, const QStringList& args, const QStringList& env)
{
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME", "HOME"})
        e.remove(name);
    for (const QString& pair : env)
        e.insert(pair.section('=', 0, 0), pair.section('=', 1));
    QProcess p;
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(QStringLiteral("/"));
    if (user >= 0) {
        const QString id = QString::number(user);
        p.start(QStringLiteral("setpriv"),
                QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", program} + args);
    } else {
        p.start(program, args);
    }
    LayoutRun run;
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "did not end: " << program.toStdString();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// A copy of the program with its advertisement, as the package lays it out.
void placeProgram(vemo::test::TempHome& place, const QString& folder)
{
    place.mkdir(folder + "/system");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEMO_PROGRAM), place.path(folder + "/vemo")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEMO_SHIPPED_ADVERTISEMENT), place.path(folder + "/system/default.mp4")));
}

}  // namespace

// A copy in a folder of its own that the user may write keeps everything beside the program;
// --home moves it anywhere.
TEST(HomeLayout, PortableCopyKeepsItsFilesBesideTheProgram)
{
    vemo::test::TempHome place;
    placeProgram(place, "vemo");
    place.mkdir("vemo/movies/F00 POP");
    place.write("vemo/movies/F00 POP/first song.mp4", {});
    place.mkdir("home");
    const QStringList env = {"HOME=" + place.path("home")};

    const LayoutRun help = runAs(-1, place.path("vemo/vemo"), {"--help"}, env);
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("使用中のフォルダ: " + place.path("vemo") + " (プログラムのフォルダ)")) << help.out.toStdString();

    const LayoutRun scan = runAs(-1, place.path("vemo/vemo"), {"scan"}, env);
    EXPECT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    EXPECT_TRUE(scan.out.contains("first song")) << scan.out.toStdString();
    EXPECT_FALSE(place.exists("home/.local")) << "nothing goes to the user's data folder";

    const LayoutRun given = runAs(-1, place.path("vemo/vemo"), {"--home", place.path("show"), "--help"}, env);
    EXPECT_TRUE(given.out.contains("使用中のフォルダ: " + place.path("show") + " (--home で指定)")) << given.out.toStdString();
}

// Installed where the user may not write: the files go to the user's data folder, made on the
// first start with the shipped advertisement; the program folder stays untouched.
TEST(HomeLayout, ReadOnlyProgramFolderUsesTheUserDataFolder)
{
    const bool root = ::geteuid() == 0;
    const int user = root ? 65534 : -1;  // nobody
    vemo::test::TempHome place;
    placeProgram(place, "lib/vemo");
    place.mkdir("home");
    // The test's temporary folder is private to its owner: let the other user in.
    for (const QString& folder : {place.path(), place.path("lib"), place.path("lib/vemo"), place.path("lib/vemo/system")})
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::ExeOther);
    if (root)
        ASSERT_EQ(::chown(QFile::encodeName(place.path("home")).constData(), 65534, 65534), 0);
    else
        QFile::setPermissions(place.path("home"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString program = place.path("lib/vemo/vemo");
    const QString data = place.path("home/.local/share/vemo");

    const LayoutRun help = runAs(user, program, {"--help"}, {"HOME=" + place.path("home")});
    ASSERT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains("使用中のフォルダ: " + data + " (ユーザーのデータフォルダ)")) << help.out.toStdString();
    EXPECT_FALSE(place.exists("home/.local")) << "the help makes nothing";

    const LayoutRun scan = runAs(user, program, {"scan"}, {"HOME=" + place.path("home")});
    EXPECT_EQ(scan.exitCode, 0) << scan.err.toStdString();
    EXPECT_TRUE(QFileInfo(data + "/movies").isDir());
    QFile shipped(QStringLiteral(VEMO_SHIPPED_ADVERTISEMENT));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_TRUE(place.read("home/.local/share/vemo/system/default.mp4") == shipped.readAll());
    EXPECT_EQ(QDir(place.path("lib/vemo")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"system", "vemo"}));

    // XDG_DATA_HOME moves the user's data folder.
    const LayoutRun xdg = runAs(user, program, {"scan"},
                                {"HOME=" + place.path("home"), "XDG_DATA_HOME=" + place.path("home/xdg")});
    EXPECT_EQ(xdg.exitCode, 0) << xdg.err.toStdString();
    EXPECT_TRUE(place.exists("home/xdg/vemo/system/default.mp4"));
}
