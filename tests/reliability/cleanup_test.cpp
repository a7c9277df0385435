// What the program clears away on its own: only the temporary files of its own atomic writes that
// a killed process of this machine left. The operator's copies of the program's files, whatever
// their names and ages, survive every place that clears: the main window's start-up, the show's
// loading over its online folder (any folder the settings name) and `vemo web`.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <sys/wait.h>
#include <unistd.h>

#include "app/MainWindowLogic.h"
#include "app/Shell.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "show/ShowAssembly.h"
#include "show/ShowController.h"
#include "show/ShowLoader.h"
#include "support/RecordingDialogs.h"
#include "support/ShowStageFakes.h"
#include "support/TestSupport.h"

using namespace vemo;
using vemo::test::TempHome;

namespace {

// The id of a process that has ended.
qint64 endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// The temporary name an atomic write of process `pid` on machine `host` (empty: this machine)
// gives `target`.
QString temporaryNameOf(const QString& target, qint64 pid, const QByteArray& host = {})
{
    QByteArray name = platform::temporaryFileName(target.toUtf8());
    // ".<target>.vemo-tmp.<host>.<pid>.XXXXXX"
    QList<QByteArray> tail = name.mid(target.toUtf8().size() + 11).split('.');
    if (!host.isEmpty())
        tail[0] = host;
    tail[1] = QByteArray::number(pid);
    return QString::fromUtf8('.' + target.toUtf8() + ".vemo-tmp." + tail.join('.'));
}

struct NoWindow : app::MainWindowView, app::Shell {
    void showSplash() override {}
    void closeSplash() override {}
    void showTitle(const QString&) override {}
    void showHomeFolder(const QString&) override {}
    void showWindow() override {}
    void enableMenuItem(app::MenuAction, bool) override {}
    QStringList fontFamilies() override { return {QStringLiteral("Noto Sans CJK JP")}; }
    bool openUrl(const QUrl&) override { return true; }
    void exitProgram(int) override {}
    double random() override { return 0.5; }
};

// The operator's copies: named after the program's files, some older than a minute, some new.
const char* const kOperatorFiles[] = {
    "system/setlist.txt.backup",     "system/setting.ini.before", "system/service.ini.backup",
    "system/player.ini.myown1",      "system/setlist.txt.201912", "system/web_journal.txt.a1B2c3",
    "system/recovery.txt.old",       "system/show_log.txt.202412", "list.html.backup",
    "web/vemo/pr_list.db.saved1",    "web/vemo/pr_list.db.aB3dE9", "shared/pr_list.db.saved1",
    "shared/pr_list.db.Qx81zz",      "shared/add_song.tmp.backup", "shared/.pr_list.db.backup",
    "shared/next_up.tsv.abcdef",
};

class Layout {
public:
    explicit Layout(const TempHome& home) : home_(home)
    {
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        int i = 0;
        for (const char* file : kOperatorFiles) {
            home_.write(QString::fromUtf8(file), QByteArray("the operator's ") + file);
            if (i++ % 2 == 0)
                home_.touch(QString::fromUtf8(file), old);
        }
        // Temporary files of processes that may still be writing: this one, and one on another
        // machine sharing the online folder (with a process id that has no process here).
        for (const QString& folder : {QStringLiteral("system"), QStringLiteral("shared")}) {
            kept_ << folder + u'/' + temporaryNameOf(QStringLiteral("pr_list.db"), ::getpid());
            kept_ << folder + u'/' + temporaryNameOf(QStringLiteral("pr_list.db"), endedProcess(), "otherbox");
        }
        for (const QString& file : kept_)
            home_.write(file, "being written");
    }

    // A temporary file a killed process of this machine left in `folder`.
    QString leaveLeftover(const QString& folder, const QString& target) const
    {
        const QString name = temporaryNameOf(target, endedProcess());
        const QString file = folder.isEmpty() ? name : folder + u'/' + name;
        home_.write(file, "half");
        home_.touch(file, QDateTime::currentDateTime().addSecs(-3600));
        return file;
    }

    // Every file of the operator and of a running writer is there, as it was.
    void expectAllKept(const char* after) const
    {
        SCOPED_TRACE(after);
        for (const char* file : kOperatorFiles)
            EXPECT_EQ(home_.read(QString::fromUtf8(file)).toStdString(), std::string("the operator's ") + file);
        for (const QString& file : kept_)
            EXPECT_EQ(home_.read(file).toStdString(), "being written") << file.toStdString();
    }

private:
    const TempHome& home_;
    QStringList kept_;
};

}  // namespace

TEST(Cleanup, OnlyTheProgramsOwnLeftoversOfDeadProcessesGo)
{
    TempHome home;
    home.write("movies/Anime/[100005]Opening.mp4", "v");
    home.mkdir("system");
    ASSERT_TRUE(QFile::copy(QStringLiteral(VEMO_SHIPPED_ADVERTISEMENT), home.path("system/default.mp4")));
    // The settings name another folder as the online folder.
    home.write("system/setting.ini", ("2.00\r\n\r\n0\r\n0\r\n0\r\n0\r\n" + home.path("shared") + "\r\n").toUtf8());
    const Layout layout(home);

    // 1. The main window's start-up: the application folder and system/.
    {
        const QString inSystem = layout.leaveLeftover(QStringLiteral("system"), QStringLiteral("setting.ini"));
        const QString inHome = layout.leaveLeftover(QString(), QStringLiteral("list.html"));
        NoWindow window;
        vemo::test::RecordingDialogs dialogs;
        app::MainWindowLogic logic(window, window, dialogs);
        ASSERT_TRUE(logic.start(home.path(), QString()));
        EXPECT_FALSE(home.exists(inSystem));
        EXPECT_FALSE(home.exists(inHome));
        layout.expectAllKept("the start-up");
    }

    // 2. The show's loading: its online folder.
    {
        const QString inOnline = layout.leaveLeftover(QStringLiteral("shared"), QStringLiteral("pr_list.db"));
        platform::setAppFolder(home.path());
        show::test::FakePlayer player;
        auto surface = show::test::FakeBarSurface::screenSized();
        show::MarqueeBar bar(&surface);
        show::ShowEnvironment env;
        env.settingsEntry = [&](int n) { return n == 5 ? home.path("shared") : QStringLiteral("0"); };
        show::ShowAssembly assembly(show::ShowWiring{.gomMain = player, .bar = bar, .environment = env});
        assembly.show().Process_Load();
        ASSERT_TRUE(show::waitUntilLoaded(assembly.show()));
        EXPECT_EQ(assembly.show().state().onlineFolder, home.path("shared"));
        EXPECT_FALSE(home.exists(inOnline));
        layout.expectAllKept("the show's loading");
        assembly.show().endWithProgram();
    }

    // 3. The reservation page: system/ and the online folder.
    {
        const QString inSystem = layout.leaveLeftover(QStringLiteral("system"), QStringLiteral("web_journal.txt"));
        const QString inOnline = layout.leaveLeftover(QStringLiteral("shared"), QStringLiteral("add_song.tmp"));
        QProcess page;
        page.start(QStringLiteral(VEMO_PROGRAM), {"--home", home.path(), "web", "--listen", "127.0.0.1:0"});
        ASSERT_TRUE(page.waitForStarted(10000));
        QByteArray out;
        const bool serving = vemo::test::waitFor(
            [&] {
                page.waitForReadyRead(50);
                out += page.readAllStandardOutput();
                return out.contains("Ctrl+C");
            },
            20000);
        vemo::test::endProcess(page);
        ASSERT_TRUE(serving) << out.constData() << page.readAllStandardError().constData();
        EXPECT_FALSE(home.exists(inSystem));
        EXPECT_FALSE(home.exists(inOnline));
        layout.expectAllKept("vemo web");
    }
}
