// The command `vemo web` as the operator runs it: it prints the addresses, a QR code and the PIN,
// serves the page, loads no window library, and stops cleanly on SIGTERM.
#include <gtest/gtest.h>

#include <httplib.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include "support/TestSupport.h"
#include "webpage/WebCommand.h"

namespace {

// Reading drains the process's buffer, so the caller keeps all bytes so far in `collected` and
// gets the whole text back each time. Decoding the whole rather than each piece keeps a UTF-8
// character that was split between two reads intact.
QString output(QProcess& p, QByteArray& collected)
{
    collected += p.readAllStandardOutput();
    return QString::fromUtf8(collected);
}

}  // namespace

TEST(WebCommand, ServesUntilSigtermWithoutWindowLibraries)
{
    vemo::test::TempHome home;
    home.write("movies/Anime/[100005]Opening.mp4", "v");
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The command has to come up with no X or Wayland display named in its environment.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    p.setProcessEnvironment(env);
    // Port 0 lets the system pick a free port; the real one is read back from the printed address.
    p.start(QStringLiteral(VEMO_PROGRAM), {"--home", home.path(), "web", "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(p.waitForStarted(10000));
    QByteArray collected;
    // No event loop runs here, so waitForReadyRead is what moves the child's output into the
    // buffer. The checks on `text` rely on the address, QR code and PIN being printed by the time
    // "Ctrl+C" shows.
    ASSERT_TRUE(vemo::test::waitFor([&] { p.waitForReadyRead(50); return output(p, collected).contains(QStringLiteral("Ctrl+C")); }, 20000))
        << output(p, collected).toStdString() << p.readAllStandardError().toStdString();
    const QString text = output(p, collected);

    const auto address = QRegularExpression(QStringLiteral("http://127\\.0\\.0\\.1:(\\d+)/\n")).match(text);
    ASSERT_TRUE(address.hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("█")));  // the QR code
    EXPECT_TRUE(QRegularExpression(QStringLiteral("暗証番号：\\d{6}")).match(text).hasMatch());
    EXPECT_TRUE(text.contains(QStringLiteral("system/setlist.txt がないため")));  // this home has none
    EXPECT_TRUE(home.exists("system/web.ini"));

    httplib::Client client("127.0.0.1", address.captured(1).toInt());
    const auto page = client.Get("/?q=opening");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // The page shows the number 100005 from the file name as 10-0005.
    EXPECT_NE(page->body.find("10-0005"), std::string::npos);

    // Read while the process still runs, since its maps go away with it, and after a page was
    // served, so that a library loaded only on the first request is listed too.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QString loaded = QString::fromUtf8(maps.readAll());
    // Shows that the list really holds the program's libraries; an empty one would pass the check
    // for absent names.
    EXPECT_TRUE(loaded.contains(QStringLiteral("libQt6Core")));
    EXPECT_FALSE(loaded.contains(QRegularExpression(
        QStringLiteral("libQt6(Gui|Widgets|OpenGL)|libmpv|libcurl|lib(E?GL|GLX|OpenGL)\\.|vemo-gui"))));

    // A second page on the same folder would hand the journal over twice: refused.
    QProcess second;
    // Port 0 again, so the refusal comes from the shared folder and not from a port in use.
    second.start(QStringLiteral(VEMO_PROGRAM), {"--home", home.path(), "web", "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains(QStringLiteral("すでに vemo web が動いています")));

    p.terminate();  // SIGTERM
    ASSERT_TRUE(p.waitForFinished(10000));
    // A process killed by an unhandled SIGTERM would be reported as CrashExit, so this shows the
    // signal was handled.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(output(p, collected).contains(QStringLiteral("予約ページを終了しました")));
}

TEST(WebCommand, AMissingConfiguredOnlineFolderIsSaidInTheTerminalAndNotMade)
{
    vemo::test::TempHome home;
    home.write("movies/Anime/[100005]Opening.mp4", "v");
    // With a setlist present, the notice about a missing one, which the first test expects, has no
    // cause here.
    home.write("system/setlist.txt", "");
    // The online folder is a share that is not mounted.
    home.write("system/setting.ini", ("2.00\r\nid\r\n0\r\n0\r\n0\r\n0\r\n" + home.path("share/vemo") + "\r\n").toUtf8());
    QProcess p;
    p.start(QStringLiteral(VEMO_PROGRAM), {"--home", home.path(), "web", "--listen", "127.0.0.1:0"});
    ASSERT_TRUE(p.waitForStarted(10000));
    QByteArray collected;
    ASSERT_TRUE(vemo::test::waitFor(
        [&] {
            p.waitForReadyRead(50);
            return output(p, collected).contains(QStringLiteral("注意：予約をショーに渡せません：オンラインフォルダー"));
        },
        20000))
        << output(p, collected).toStdString();
    EXPECT_TRUE(output(p, collected).contains(home.path("share/vemo")));
    // Checked while the command runs and again after it ends, so neither serving nor shutting down
    // may create the folder.
    EXPECT_FALSE(home.exists("share"));
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_FALSE(home.exists("share"));
}

TEST(WebCommand, UsageErrorsAndABusyPort)
{
    vemo::test::TempHome home;
    httplib::Server holder;
    // `holder` binds the port but serves nothing; it has to live until the loop ends for the last
    // case to find the port taken.
    const int busy = holder.bind_to_any_port("127.0.0.1");
    const struct {
        QStringList args;
        int status;
        QString err;
    } cases[] = {
        {{"--listen"}, 2, QStringLiteral("使い方")},
        {{"--what"}, 2, QStringLiteral("使い方")},
        {{"--listen", "127.0.0.1:http"}, 2, QStringLiteral("--listen の値が正しくありません")},
        {{"--listen", QStringLiteral("127.0.0.1:%1").arg(busy)}, 1, QStringLiteral("待ち受けられません")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess p;
        p.start(QStringLiteral(VEMO_PROGRAM), QStringList{"--home", home.path(), "web"} + c.args);
        // Each case has to end by itself; a command that went on to serve would run into this
        // timeout.
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), c.status);
        EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains(c.err));
    }
}

TEST(WebCommand, TheQrCodeIsDrawnWithHalfBlocks)
{
    const QString qr = vemo::webpage::qrBlocks(QStringLiteral("http://192.168.1.20:8080/"));
    // Both block characters and spaces are one QChar each, so a row's size() is its width in
    // modules.
    const QStringList rows = qr.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GT(rows.size(), 10);
    // A square of modules (quiet zone included): two module rows per line of text.
    for (const QString& row : rows)
        EXPECT_EQ(row.size(), rows.first().size());
    // A QR code has an odd number of modules per side, so the last line of text may hold a single
    // module row: 33 modules take 17 lines, and 17 * 2 = 34 is off by one.
    EXPECT_NEAR(rows.size() * 2, rows.first().size(), 1);
    // The quiet zone is light: the first line is all full blocks.
    EXPECT_EQ(rows.first(), QString(rows.first().size(), u'█'));
}
