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
#include <sched.h>
#include <sys/mount.h>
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
#include "show/ShowLog.h"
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

// A clock a second further at every reading, for logs whose lines are told apart by their times.
std::function<QDateTime()> tickingClock()
{
    return [at = QDateTime(QDate(2026, 12, 16), QTime(19, 0))]() mutable { return at = at.addSecs(1); };
}

// A show log entry for song `i` with a title of several bytes a character.
show::QueueEntry loggedSong(int i)
{
    show::QueueEntry entry;
    entry.number = 100000 + i;
    entry.title = QStringLiteral("夜に駆ける%1番").arg(i);
    return entry;
}

// What `vemo history` prints, with what it says of lines it could not read.
QString historyOf(const QString& home)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = show::runHistoryCommand({}, home, o, e);
    return QStringLiteral("%1\n%2%3").arg(status).arg(out, err);
}

// Every line of the log file is whole: it ends with a line break and reads as a line of the log.
QString tornLines(const QByteArray& log)
{
    QStringList torn;
    if (!log.isEmpty() && !log.endsWith('\n'))
        torn << QStringLiteral("no line break at the end");
    for (const QByteArray& line : log.split('\n'))
        if (!line.isEmpty() && !show::parseShowLogRecord(line))
            torn << QString::fromUtf8(line);
    return torn.join(u'|');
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
        show.drainWrites();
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

// The show log on a disk that fills up in the middle of a line (the file-size limit makes the
// kernel write only what fits): the line is taken back whole, the failure is told once, and the
// lines written when there is room again read back with their titles.
TEST(FullDisk, TheShowLogTakesBackALineTheDiskCutShort)
{
    TempHome home;
    platform::setAppFolder(home.path());
    Child child = inChild(fullDisk, [&] {
        QStringList told;
        show::ShowLog log(tickingClock(), [&](const QString& text) { told << text; });
        log.showStarted();  // 36 bytes: fits
        for (int i = 1; i <= 3; ++i)
            log.songStarted(loggedSong(i));  // each would end past the limit
        return told.join(u'|');
    });
    ASSERT_EQ(child.status, 0);
    EXPECT_EQ(child.text, QStringLiteral("ショーログを書けません ＞ ファイルが大きすぎます：") +
                              platform::nativePath(home.path("system/show_log.txt")));
    const QByteArray cut = home.read("system/show_log.txt");
    EXPECT_TRUE(cut.endsWith("\tshow-start\t\t\t\t\n")) << cut.constData();
    EXPECT_EQ(cut.count('\n'), 1);

    // Room again: later titles read back as written.
    show::ShowLog log(tickingClock());
    for (int i = 4; i <= 5; ++i)
        log.songStarted(loggedSong(i));
    EXPECT_EQ(tornLines(home.read("system/show_log.txt")), QString());
    EXPECT_EQ(historyOf(home.path()), QStringLiteral("0\nよく再生された曲\n   1回  10-0005 夜に駆ける5番\n"
                                                     "   1回  10-0004 夜に駆ける4番\n\n再生できなかった曲\n  （ありません）\n"));
}

// The same on a real file system that runs out of space: a tmpfs of two pages, mounted over
// system/ in a mount namespace of the child's own, filled up by a file beside the log.
TEST(FullDisk, TheShowLogOnAFullTmpfsKeepsWholeLines)
{
    TempHome home;
    home.mkdir("system");
    platform::setAppFolder(home.path());
    const QByteArray system = QFile::encodeName(home.path("system"));
    Child child = inChild(
        [&] {
            return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", system.constData(), "tmpfs", 0, "size=8k") == 0;
        },
        [&] {
            // One page taken by another file; the log has the other.
            home.write("system/filler", QByteArray(4096, 'x'));
            QStringList told;
            show::ShowLog log(tickingClock(), [&](const QString& text) { told << text; });
            int written = 0, failedLines = 0;
            for (int i = 1; i <= 200 && failedLines < 3; ++i) {
                if (log.songStarted(loggedSong(i)), log.lastError().isEmpty())
                    ++written;
                else
                    ++failedLines;
            }
            const QString torn = tornLines(home.read("system/show_log.txt"));
            // Room again.
            QFile::remove(home.path("system/filler"));
            log.songStarted(loggedSong(900));
            const QByteArray after = home.read("system/show_log.txt");
            return QStringList{QString::number(written), QString::number(failedLines), told.join(u'/'), torn,
                               tornLines(after), QString::number(after.count('\n')), historyOf(home.path())}
                .join(u'|');
        });
    if (child.status == kSkipped)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    ASSERT_EQ(child.status, 0);
    const QStringList parts = child.text.split(u'|');
    ASSERT_EQ(parts.size(), 7) << child.text.toStdString();
    const int written = parts[0].toInt();
    EXPECT_GT(written, 50);  // about 4096 / 55 lines fit; the kernel writes part of the next one
    EXPECT_EQ(parts[1], "3");
    EXPECT_EQ(parts[2], QStringLiteral("ショーログを書けません ＞ ディスクに空きがありません：") +
                            platform::nativePath(home.path("system/show_log.txt")));
    EXPECT_EQ(parts[3], QString()) << "torn lines on the full disk";
    EXPECT_EQ(parts[4], QString()) << "torn lines after";
    EXPECT_EQ(parts[5].toInt(), written + 1);
    // The songs read back under their own titles, the one after the disk had room again first;
    // nothing is unreadable.
    const QString history = parts[6];
    EXPECT_TRUE(history.startsWith(QStringLiteral("0\nよく再生された曲\n   1回  10-0900 夜に駆ける900番\n"))) << history.toStdString();
    EXPECT_TRUE(history.contains(QStringLiteral("   1回  10-%1 夜に駆ける%2番\n").arg(written, 4, 10, QLatin1Char('0')).arg(written)))
        << history.toStdString();
    EXPECT_FALSE(history.contains(QStringLiteral("読めない行"))) << history.toStdString();
}
