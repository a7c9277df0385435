// A song's lyrics on the show's screen, under a real X server with the real video surface: the
// line of its lyrics file is read back from a screenshot (tesseract's Japanese model) below the
// marquee bar, in the Japanese font; F3 takes it off the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <mpv/client.h>

#include "platform/AppFolder.h"
#include "player/MpvPlayer.h"
#include "show/ui/frm_run.h"
#include "show/ui/frm_run_top.h"
#include "support/TestSupport.h"
#include "support/XDisplay.h"

using namespace vemo::show;

namespace {

constexpr char kLine[] = "さくら咲く";

bool ffmpeg(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-nostdin", "-y", "-loglevel", "error"} + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The Japanese text tesseract reads in the picture, without spaces and line breaks. Subtitles are
// white with a dark border: the near-white pixels alone, black on white and twice the size, are
// what the reader is given.
QString ocr(const QImage& picture, const QString& name)
{
    vemo::test::saveShot(picture, QStringLiteral(VEMO_SHOTS_DIR), name);
    QImage ink(picture.size() * 2, QImage::Format_Grayscale8);
    for (int y = 0; y < ink.height(); ++y) {
        uchar* line = ink.scanLine(y);
        for (int x = 0; x < ink.width(); ++x)
            line[x] = qGray(picture.pixel(x / 2, y / 2)) > 200 ? 0 : 255;
    }
    const QString path = vemo::test::saveShot(ink, QStringLiteral(VEMO_SHOTS_DIR), QStringLiteral("ink-") + name);
    QProcess p;
    p.start(QStringLiteral("tesseract"), {path, QStringLiteral("stdout"), QStringLiteral("-l"), QStringLiteral("jpn"),
                                          QStringLiteral("--psm"), QStringLiteral("6")});
    if (!p.waitForFinished(60000))
        return QStringLiteral("(tesseract did not finish)");
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

void press(frm_run& w, int key, const QString& text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w.txt_input, &event);
}

}  // namespace

TEST(LyricsOnScreen, TheSongsLineIsReadBelowTheBarAndF3HidesIt)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 720));
    vemo::test::TempHome home;
    vemo::platform::setAppFolder(home.path());
    home.writeFixture(QStringLiteral("system/default.mp4"), QStringLiteral("media/ad1s.mp4"));
    home.mkdir(QStringLiteral("movies/10 Anime"));  // folders by their place: the third holds 12xxxx
    home.mkdir(QStringLiteral("movies/11 Pops"));
    home.mkdir(QStringLiteral("movies/12 Rock"));
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "color=c=0x305070:s=640x360:d=8", "-f", "lavfi", "-i", "sine=d=8",
                        "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                        home.path(QStringLiteral("movies/12 Rock/[123456]夜に駆ける.mp4"))}));
    home.write(QStringLiteral("lyrics/12 Rock/[123456]夜に駆ける.srt"),
               QByteArray("1\r\n00:00:00,000 --> 00:00:08,000\r\n") + kLine + "\r\n");

    const QStringList settings = {"guest", "0", "0", "0", "1", home.path(QStringLiteral("web/vemo"))};
    RunOptions options;
    options.settingsEntry = [&settings](int n) { return settings.value(n); };
    options.showCatalogueMessage = [](const QString& message) { ADD_FAILURE() << message.toStdString(); };
    QPointer<frm_run> w = frm_run::open(options);
    w->controller().onActiveTick();
    ASSERT_TRUE(waitUntilLoaded(w->controller()));
    for (QChar c : QStringLiteral("123456"))
        press(*w, Qt::Key_0 + (c.unicode() - u'0'), QString(c));
    press(*w, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(vemo::test::waitFor([&] { return w->controller().playback().songLoaded(); }, 15000))
        << w->runTop()->bar().text().toStdString();
    auto& player = static_cast<vemo::player::MpvPlayer&>(w->gomMain());
    ASSERT_TRUE(vemo::test::waitFor([&] { return player.position() > 1.0; }, 8000));
    EXPECT_EQ(player.lyricsText(), QString::fromUtf8(kLine));
    char* font = mpv_get_property_string(player.handle(), "sub-font");
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font, "Noto Sans CJK JP");  // the machine has no Meiryo
    mpv_free(font);

    // The screen below the bar (shown: the song's start is on it).
    const QImage screen = vemo::test::grabScreen();
    ASSERT_TRUE(w->runTop()->isVisible());
    const int barBottom = w->runTop()->geometry().bottom() + 1;
    const QImage belowBar = screen.copy(0, barBottom, screen.width(), screen.height() - barBottom);
    EXPECT_TRUE(ocr(belowBar, QStringLiteral("lyrics.png")).contains(QString::fromUtf8(kLine)));

    // F3: gone from the screen, and the bar says so.
    press(*w, Qt::Key_F3);
    EXPECT_EQ(w->runTop()->bar().text(), QStringLiteral("歌詞 ＞ 非表示"));
    vemo::test::runFor(500);
    const QImage hidden = vemo::test::grabScreen();
    EXPECT_FALSE(ocr(hidden.copy(0, barBottom, hidden.width(), hidden.height() - barBottom),
                     QStringLiteral("hidden.png"))
                     .contains(QStringLiteral("さくら")));

    w->controller().endShow();
    if (w)
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    vemo::platform::setAppFolder(QString());
}
