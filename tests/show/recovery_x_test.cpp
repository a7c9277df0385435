// A show killed during a song and started again, under Xvfb with a window manager (openbox), the
// real video surface and Qt's message boxes, as the operator meets it: the question before the
// show covers the screen, Enter (yes), the same list, the song going on near where it stood.
// The show runs in its own process (show_host_main.cpp), killed with SIGKILL. Set VEMO_SHOTS to a
// folder to keep the screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <csignal>

#include "platform/AppFolder.h"
#include "support/TestSupport.h"
#include "support/XDisplay.h"

using vemo::test::grabScreen;
using vemo::test::keepShot;
using vemo::test::runFor;
using vemo::test::waitFor;

namespace {

bool run(const QString& program, const QStringList& arguments, QByteArray* output = nullptr)
{
    return vemo::test::runProgram(program, arguments, 20000, output);
}

// One run of the show process and what it reported.
class ShowProcess {
public:
    explicit ShowProcess(const QString& home)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput, [this] {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                if (line.startsWith(QStringLiteral("pos "))) {
                    position = line.section(u' ', 1, 1).toDouble();
                    file = line.section(u' ', 2);
                    // The first position of the long song once its file is open (0 before).
                    if (firstSongPosition < 0 && file.startsWith(QStringLiteral("[100000]")) && position > 0)
                        firstSongPosition = position;
                } else if (line.startsWith(QStringLiteral("list "))) {
                    list = line.mid(5);
                } else if (line == QLatin1String("ended")) {
                    ended = true;
                }
            }
        });
        process.start(QStringLiteral(VEMO_SHOW_HOST), {home});
    }
    ~ShowProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    void kill()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }

    QProcess process;
    double position = 0;
    double firstSongPosition = -1;  // the first position reported for the long song, once open
    QString file;
    QString list;
    bool ended = false;
};

// The window ids of visible windows whose name matches.
QStringList windowsNamed(const QString& name)
{
    QByteArray out;
    run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), name},
        &out);
    return QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts);
}

class RecoveryUnderWindowManager : public vemo::test::UnderWindowManager {
protected:
    vemo::test::TempHome home;
};

TEST_F(RecoveryUnderWindowManager, AKillDuringASongThenYesBringsBackTheListAndTheSong)
{
    // A long song (ffmpeg's test picture, which shows its own running time), two short ones, and
    // a setlist that queues them; a guest's request names the third.
    home.mkdir(QStringLiteral("movies/10 Anime"));
    const QString longSong = home.path(QStringLiteral("movies/10 Anime/[100000]長い曲.mp4"));
    ASSERT_TRUE(run(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=60", "-pix_fmt",
                     "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", longSong}));
    home.writeFixture(QStringLiteral("movies/10 Anime/[100001]次の曲.mp4"), QStringLiteral("media/clip2s.mp4"));
    home.writeFixture(QStringLiteral("movies/10 Anime/[100002]三曲目.mp4"), QStringLiteral("media/clip1s.mp4"));
    home.writeFixture(QStringLiteral("system/default.mp4"), QStringLiteral("media/ad1s.mp4"));
    home.write("system/setlist.txt", "play(100000)\r\nplay(100001)\r\n");

    ShowProcess first(home.path());
    ASSERT_TRUE(waitFor([&] { return !first.list.isEmpty(); }, 20000)) << "the show did not open";
    home.write("web/vemo/add_song.tmp", QStringLiteral("100002,花子\r\n").toUtf8());
    // The advertisement (1 s), the interval (5 s), then the long song plays; the recovery file
    // has had its position brought up to date once it has played ten seconds.
    ASSERT_TRUE(waitFor([&] { return first.file.startsWith(QStringLiteral("[100000]")) && first.position > 10.5; },
                        40000))
        << first.file.toStdString() << " " << first.position;
    ASSERT_TRUE(waitFor([&] { return first.list.contains(QStringLiteral("2/10-0002/三曲目")); }, 5000))
        << first.list.toStdString();
    runFor(3200);  // one more tick of the recovery file
    keepShot(grabScreen(), "recovery-1-before-kill.png");
    const QString listAtKill = first.list;
    const double positionAtKill = first.position;
    first.kill();
    ASSERT_TRUE(home.exists("system/recovery.txt"));

    ShowProcess second(home.path());
    QStringList question;
    ASSERT_TRUE(waitFor([&] { return !(question = windowsNamed(QStringLiteral("前回のショーの復元"))).isEmpty(); },
                        20000))
        << "no question";
    runFor(500);
    const QImage questionShot = grabScreen();
    keepShot(questionShot, "recovery-2-question.png");
    // The show has not covered the screen yet: no list window, no show window.
    EXPECT_TRUE(second.list.isEmpty());
    ASSERT_TRUE(vemo::test::pressKeysOn(question.first(), {QStringLiteral("Return")}));

    ASSERT_TRUE(waitFor([&] { return second.firstSongPosition >= 0 && !second.list.isEmpty(); }, 20000));
    EXPECT_EQ(second.list, listAtKill);
    // It goes on a few seconds before where it stood: the recorded position (at most 3 s old)
    // less 3 s.
    EXPECT_LT(second.firstSongPosition, positionAtKill);
    EXPECT_GT(second.firstSongPosition, positionAtKill - 7.5);
    ASSERT_TRUE(waitFor([&] { return second.position > second.firstSongPosition + 1.5; }, 10000));
    keepShot(grabScreen(), "recovery-3-restored.png");
    std::printf("killed at %.2f s of the song; the restored show started it at %.2f s\n", positionAtKill,
                second.firstSongPosition);

    // Esc twice ends the show as the operator ends it: the recovery file goes.
    const QStringList shows = windowsNamed(QStringLiteral("^vemo$"));
    ASSERT_FALSE(shows.isEmpty());
    for (int attempt = 0; attempt < 3 && !second.ended; ++attempt) {
        ASSERT_TRUE(vemo::test::pressKeysOn(shows.first(), {QStringLiteral("Escape"), QStringLiteral("Escape")}));
        waitFor([&] { return second.ended; }, 2000);
    }
    ASSERT_TRUE(second.ended);
    EXPECT_FALSE(home.exists("system/recovery.txt"));
}

// Esc at the question (the show's own end key, pressed by reflex) starts the show empty and leaves
// the file for the next start, which asks again; there はい restores a library that changed in the
// meantime: the song on air plays from its own file under the number that now holds it, and a song
// whose file is gone is named in red on the bar.
TEST_F(RecoveryUnderWindowManager, EscAtTheQuestionAsksAgainNextTimeAndTheRestoreFindsEachSongByItsFile)
{
    home.mkdir(QStringLiteral("movies/Anime"));
    const QString longSong = home.path(QStringLiteral("movies/Anime/長い曲.mp4"));
    ASSERT_TRUE(run(QStringLiteral("ffmpeg"),
                    {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=640x360:rate=25:duration=30", "-pix_fmt",
                     "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", longSong}));
    // A file that came in after the crash with an older time takes the long song's number 100000.
    home.writeFixture(QStringLiteral("movies/Anime/新しい曲.mp4"), QStringLiteral("media/clip2s.mp4"));
    home.touch(QStringLiteral("movies/Anime/新しい曲.mp4"), QDateTime(QDate(2020, 1, 1), QTime(0, 0)));
    home.touch(QStringLiteral("movies/Anime/長い曲.mp4"), QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
    home.writeFixture(QStringLiteral("system/default.mp4"), QStringLiteral("media/ad1s.mp4"));
    // What the crashed show wrote: the long song on air at 12 s as 100000, a song whose file is
    // gone since, and a guest's song.
    const QByteArray recovery = QStringLiteral(
        "\uFEFFvemo-recovery=1\r\nvolume=80\r\njukebox=0\r\nsetlist=0,0\r\nrunning=song,12000\r\n"
        "slot=0\t100000\t長い曲\t\t\t長い曲.mp4\t\r\nslot.path=0\tAnime/長い曲.mp4\r\n"
        "slot=1\t100001\t消えた曲\t\t\t消えた曲.mp4\t\r\nslot.path=1\tAnime/消えた曲.mp4\r\n"
        "slot=2\t100000\t長い曲\t\t\t長い曲.mp4\t (予約：花子)\r\nslot.path=2\tAnime/長い曲.mp4\r\n").toUtf8();
    home.write("system/recovery.txt", recovery);

    {
        ShowProcess first(home.path());
        QStringList question;
        ASSERT_TRUE(waitFor([&] { return !(question = windowsNamed(QStringLiteral("前回のショーの復元"))).isEmpty(); },
                            20000))
            << "no question";
        runFor(500);
        keepShot(grabScreen(), "i33r-a1-question.png");
        ASSERT_TRUE(vemo::test::pressKeysOn(question.first(), {QStringLiteral("Escape")}));
        // The show opens with an empty list; the file is as it was.
        ASSERT_TRUE(waitFor([&] { return !first.list.isEmpty(); }, 20000)) << "no show";
        EXPECT_TRUE(windowsNamed(QStringLiteral("前回のショーの復元")).isEmpty());
        EXPECT_FALSE(first.list.contains(QStringLiteral("10-0000"))) << first.list.toStdString();
        runFor(1500);
        keepShot(grabScreen(), "i33r-a2-after-esc.png");
        EXPECT_EQ(home.read(QStringLiteral("system/recovery.txt")), recovery);
        // Esc twice ends it; the file stays for the next start.
        const QStringList shows = windowsNamed(QStringLiteral("^vemo$"));
        ASSERT_FALSE(shows.isEmpty());
        for (int attempt = 0; attempt < 3 && !first.ended; ++attempt) {
            ASSERT_TRUE(vemo::test::pressKeysOn(shows.first(), {QStringLiteral("Escape"), QStringLiteral("Escape")}));
            waitFor([&] { return first.ended; }, 2000);
        }
        ASSERT_TRUE(first.ended);
        EXPECT_EQ(home.read(QStringLiteral("system/recovery.txt")), recovery);
    }
    {
        // The window's close button (the window manager's close, here its key Alt+F4) is Esc too.
        ShowProcess closed(home.path());
        QStringList question;
        ASSERT_TRUE(waitFor([&] { return !(question = windowsNamed(QStringLiteral("前回のショーの復元"))).isEmpty(); },
                            20000))
            << "no question at the second start";
        runFor(300);
        ASSERT_TRUE(vemo::test::pressKeysOn(question.first(), {QStringLiteral("alt+F4")}));
        ASSERT_TRUE(waitFor([&] { return !closed.list.isEmpty(); }, 20000)) << "no show after the close button";
        EXPECT_FALSE(closed.list.contains(QStringLiteral("10-0000"))) << closed.list.toStdString();
        runFor(1000);
        closed.kill();
        EXPECT_EQ(home.read(QStringLiteral("system/recovery.txt")), recovery);
    }

    ShowProcess second(home.path());
    QStringList question;
    ASSERT_TRUE(waitFor([&] { return !(question = windowsNamed(QStringLiteral("前回のショーの復元"))).isEmpty(); },
                        20000))
        << "no question at the next start";
    runFor(500);
    keepShot(grabScreen(), "i33r-a3-question-again.png");
    ASSERT_TRUE(vemo::test::pressKeysOn(question.first(), {QStringLiteral("Return")}));
    // The long song plays from its own file, now 10-0001; the gone song is left out.
    ASSERT_TRUE(waitFor([&] { return second.file == QStringLiteral("長い曲.mp4") && second.position > 9.0; }, 20000))
        << second.file.toStdString() << " " << second.position;
    keepShot(grabScreen(), "i33r-b1-library-changed.png");
    ASSERT_TRUE(waitFor([&] { return second.list.contains(QStringLiteral("0/10-0001/長い曲")); }, 5000))
        << second.list.toStdString();
    EXPECT_TRUE(second.list.contains(QStringLiteral("1/10-0001/長い曲|2//"))) << second.list.toStdString();
    runFor(700);
    keepShot(grabScreen(), "i33r-b2-library-changed-later.png");
    const QStringList aside = QDir(home.path(QStringLiteral("system"))).entryList({QStringLiteral("recovery-*.txt")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(home.read(QStringLiteral("system/") + aside.first()), recovery);
}

}  // namespace
