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

}  // namespace
