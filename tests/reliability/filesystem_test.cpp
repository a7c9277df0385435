// Failures of the file system: every file the program owns is written whole, so a write that
// fails leaves the old file as it was, and the failure reaches the operator as a message that
// names the file.
//
// A full disk is a child process with a file-size limit (RLIMIT_FSIZE, SIGXFSZ ignored, so a
// write past the limit fails with EFBIG as on a full disk). A read-only folder is a folder of
// mode 0555 written by a child process without privileges: root ignores permission bits, so a
// child of a root test drops to the user nobody first.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <cerrno>
#include <cstring>
#include <functional>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/SettingsStore.h"
#include "catalogue/CatalogueDatabase.h"
#include "library/SetlistCopy.h"
#include "platform/AppFolder.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "setlist/SetlistEditing.h"
#include "show/ShowAssembly.h"
#include "show/ShowController.h"
#include "support/ShowStageFakes.h"
#include "support/TestSupport.h"

using namespace vemo;
using vemo::test::TempHome;

namespace {

constexpr int kSkipped = 77;
constexpr rlim_t kFullDiskBytes = 64;

// What a child process reports: its exit status (kSkipped when it could not set itself up) and
// the text it wrote.
struct Child {
    int status = -1;
    QString text;
};

// Runs `work` in a child process after `setUp`; the text it returns comes back through a pipe.
// The child ends with _exit: nothing of the parent's state is torn down twice.
Child inChild(const std::function<bool()>& setUp, const std::function<QString()>& work)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        if (!setUp())
            ::_exit(kSkipped);
        const QByteArray text = work().toUtf8();
        const ssize_t ignored = ::write(fds[1], text.constData(), size_t(text.size()));
        (void)ignored;
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromUtf8(text)};
}

// The disk is full after kFullDiskBytes bytes of any file.
bool fullDisk()
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kFullDiskBytes, kFullDiskBytes};
    return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Permission bits count: a root child becomes nobody.
bool withoutPrivileges()
{
    if (::geteuid() != 0)
        return true;
    return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 && ::geteuid() == 65534;
}

// The test's folder, open to a child without privileges; `readOnly` then loses its write bits.
void openToEveryone(const TempHome& home, const QString& readOnly)
{
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                     QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(home.path(), all);
    QFile::setPermissions(home.path(readOnly), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                   QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}

void restoreWrite(const TempHome& home, const QString& folder)
{
    QFile::setPermissions(home.path(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The files of a folder: a failed safe write leaves no temporary file behind.
QStringList filesIn(const TempHome& home, const QString& folder)
{
    return QDir(home.path(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A library whose run.db and list.html are larger than the full disk lets through.
void makeLibrary(const TempHome& home)
{
    for (const char* file : {"movies/Anime/First opening theme of the season.mp4",
                             "movies/Anime/Second opening theme of the season.mp4",
                             "movies/Pops/A rather long pop song title.mp4"})
        home.write(QString::fromUtf8(file), "v");
}

struct ProgramRun {
    int status = -1;
    QString err;
};

// The program itself on a full disk.
ProgramRun runProgramOnFullDisk(const TempHome& home, const QString& command)
{
    QProcess p;
    p.setChildProcessModifier([] { fullDisk(); });
    p.start(QStringLiteral(VEMO_PROGRAM), {command, QStringLiteral("--home"), home.path()});
    if (!p.waitForFinished(60000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

}  // namespace

// The safe write under every file of the program: a small file is buffered, and the disk filling
// up shows only when the buffer is flushed.
TEST(FullDisk, SafeWriteReportsAndKeepsTheOldFile)
{
    TempHome home;
    home.write("system/setting.ini", "old\r\n");
    for (const qsizetype size : {qsizetype(100), qsizetype(100000)}) {
        SCOPED_TRACE(size);
        Child child = inChild(fullDisk, [&] {
            const Status written = platform::writeBytesAtomic(home.path("system/setting.ini"), QByteArray(size, 'x'));
            return written.ok() ? QStringLiteral("written") : written.message();
        });
        ASSERT_EQ(child.status, 0);
        EXPECT_TRUE(child.text.contains(QStringLiteral("setting.ini"))) << child.text.toStdString();
        EXPECT_TRUE(child.text.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << child.text.toStdString();
        EXPECT_EQ(home.read("system/setting.ini"), QByteArray("old\r\n"));
        EXPECT_EQ(filesIn(home, "system"), QStringList{"setting.ini"});
    }
}

TEST(FullDisk, CommandsReportTheFileAndKeepTheOldOne)
{
    struct Case {
        const char* command;
        const char* file;
    } cases[] = {{"build-db", "system/run.db"}, {"export-html", "list.html"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        TempHome home;
        makeLibrary(home);
        home.write(c.file, "old\r\n");
        const QString folder = QFileInfo(home.path(c.file)).path().mid(home.path().size());
        const QStringList before = filesIn(home, folder);

        const ProgramRun run = runProgramOnFullDisk(home, QString::fromLatin1(c.command));
        EXPECT_EQ(run.status, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QFileInfo(c.file).fileName())) << run.err.toStdString();
        EXPECT_EQ(home.read(c.file), QByteArray("old\r\n"));
        EXPECT_EQ(filesIn(home, folder), before);
    }
}

TEST(FullDisk, SetlistSavesReportAndKeepTheOldFile)
{
    TempHome home;
    home.write("system/setlist.txt", "play(100000)\r\n");
    const QString path = home.path("system/setlist.txt");
    const QString longLine = QStringLiteral("print(10,0,") + QString(100, u'x') + u')';

    // The setlist editor's save.
    Child editor = inChild(fullDisk, [&] {
        const Status saved = setlist::saveSetlistText(path, QStringLiteral("play(100000)\n") + longLine);
        return saved.ok() ? QStringLiteral("saved") : saved.message();
    });
    ASSERT_EQ(editor.status, 0);
    EXPECT_TRUE(editor.text.contains(QStringLiteral("setlist.txt"))) << editor.text.toStdString();

    // The library manager's "add to setlist".
    Child added = inChild(fullDisk, [&] {
        library::SetlistCopy copy;
        if (!copy.load(home.path()).ok())
            return QStringLiteral("not loaded");
        const Status written = copy.add(100000, QString(100, u'y'));
        return written.ok() ? QStringLiteral("saved") : written.message();
    });
    ASSERT_EQ(added.status, 0);
    EXPECT_TRUE(added.text.contains(QStringLiteral("setlist.txt"))) << added.text.toStdString();

    EXPECT_EQ(home.read("system/setlist.txt"), QByteArray("play(100000)\r\n"));
    EXPECT_EQ(filesIn(home, "system"), QStringList{"setlist.txt"});
}

TEST(ReadOnlyFolder, SettingsSaveReportsAndKeepsTheOldFile)
{
    TempHome home;
    const QByteArray old = platform::encodeText(
        QStringLiteral("2.00\r\nabc\r\n1\r\n0\r\n1\r\n0\r\nD:\\show\\web\\vemo\r\n"));
    home.write("system/setting.ini", old);
    openToEveryone(home, "system");

    Child child = inChild(withoutPrivileges, [&] {
        app::SettingsStore store;
        store.load(home.path());
        store.setId(QStringLiteral("changed"));
        const Status saved = store.save(home.path());
        return saved.ok() ? QStringLiteral("saved") : saved.message();
    });
    restoreWrite(home, "system");
    if (child.status == kSkipped)
        GTEST_SKIP() << "cannot run a child without privileges here";
    ASSERT_EQ(child.status, 0);
    EXPECT_TRUE(child.text.contains(QStringLiteral("setting.ini"))) << child.text.toStdString();
    EXPECT_EQ(home.read("system/setting.ini"), old);
    EXPECT_EQ(filesIn(home, "system"), QStringList{"setting.ini"});
}

// The show's snapshot into an online folder it cannot write: the reservation still counts, the
// bar says which file could not be written, and the old snapshot stays.
TEST(ReadOnlyFolder, SnapshotFailureShowsOnTheBarAndTheShowGoesOn)
{
    TempHome home;
    home.write("web/vemo/pr_list.db", "0/old////\r\n");
    openToEveryone(home, "web/vemo");

    Child child = inChild(withoutPrivileges, [&] {
        platform::setAppFolder(home.path());
        show::test::FakePlayer player;
        auto surface = show::test::FakeBarSurface::screenSized();
        show::MarqueeBar bar(&surface);
        show::ShowEnvironment env;
        env.settingsEntry = [&](int n) { return n == 5 ? home.path("web/vemo") : QStringLiteral("0"); };
        show::ShowAssembly assembly(show::ShowWiring{.gomMain = player, .bar = bar, .environment = env});
        show::ShowController& show = assembly.show();
        assembly.setUpState().onlineFolder = home.path("web/vemo");
        assembly.setUpState().catalogue.store(100000, QStringLiteral("Song"), {}, {}, QStringLiteral("Song.mp4"));
        show.setInputText(QStringLiteral("100000"));
        show.Process_Input();
        return QString::number(show.state().queue.count()) + u'|' + QString::number(bar.colour()) + u'|' +
               bar.text();
    });
    restoreWrite(home, "web/vemo");
    if (child.status == kSkipped)
        GTEST_SKIP() << "cannot run a child without privileges here";
    ASSERT_EQ(child.status, 0);
    const QStringList parts = child.text.split(u'|');
    ASSERT_EQ(parts.size(), 3) << child.text.toStdString();
    EXPECT_EQ(parts[0], "1");
    EXPECT_EQ(parts[1], QString::number(show::colours::kRed));
    EXPECT_EQ(parts[2], QStringLiteral("エラー ＞ 予約リストを書き込めません：") +
                            platform::nativePath(home.path("web/vemo/pr_list.db")));
    EXPECT_EQ(home.read("web/vemo/pr_list.db"), QByteArray("0/old////\r\n"));
    EXPECT_EQ(filesIn(home, "web/vemo"), QStringList{"pr_list.db"});
}
