// The show on a display of two monitors (Xorg with the dummy driver, dummy_xorg_main.cpp), under
// a window manager (openbox): the show on the second monitor and the operator's windows on the
// first, monitors pulled and plugged in during a song, the bar's pixels at 3840x2160 and at
// 1280x720. Set VEMO_SHOTS to a folder to keep screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QScreen>

#include "platform/AppFolder.h"
#include "player/MpvPlayer.h"
#include "show/ShowRecovery.h"
#include "show/ShowScreen.h"
#include "show/ui/frm_playing.h"
#include "show/ui/frm_run.h"
#include "show/ui/frm_run_top.h"
#include "support/TestSupport.h"
#include "support/XDisplay.h"

using namespace vemo::show;
using vemo::test::grabScreen;
using vemo::test::keepShot;
using vemo::test::runFor;
using vemo::test::waitFor;

namespace {

bool run(const QString& program, const QStringList& arguments, int ms = 20000)
{
    return vemo::test::runProgram(program, arguments, ms);
}

bool xrandr(const QStringList& arguments) { return run(QStringLiteral("xrandr"), arguments); }

QScreen* screenNamed(const QString& name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == name)
            return screen;
    return nullptr;
}

std::string describeScreens()
{
    QString text;
    for (QScreen* screen : QGuiApplication::screens())
        text += QStringLiteral("%1 %2,%3 %4x%5; ")
                    .arg(screen->name())
                    .arg(screen->geometry().x())
                    .arg(screen->geometry().y())
                    .arg(screen->geometry().width())
                    .arg(screen->geometry().height());
    return text.toStdString();
}

bool lit(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 3 * 60; }

// Share of the pixels in the rectangle that are not black.
double litShare(const QImage& image, const QRect& area)
{
    int count = 0;
    int all = 0;
    for (int y = area.top(); y <= area.bottom(); y += 4)
        for (int x = area.left(); x <= area.right(); x += 4) {
            ++all;
            const QRgb pixel = image.pixel(x, y);
            count += qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 3 * 20 ? 1 : 0;
        }
    return all ? double(count) / all : 0;
}

class ShowOnTwoScreens : public vemo::test::UnderWindowManager {
protected:
    static void SetUpTestSuite()
    {
        if (qEnvironmentVariableIsEmpty("VEMO_NO_DUMMY_XORG"))
            startWindowManager();
    }

    void SetUp() override
    {
        if (!qEnvironmentVariableIsEmpty("VEMO_NO_DUMMY_XORG"))
            GTEST_SKIP() << qgetenv("VEMO_NO_DUMMY_XORG").toStdString();
        // Both monitors at 1280x720, side by side, as the test main laid them out (a test that
        // changed the second one plugs a 1280x720 one in again).
        auto laidOut = [] {
            QScreen* second = screenNamed(QStringLiteral("DUMMY1"));
            return QGuiApplication::screens().size() == 2 && second && second->geometry() == QRect(1280, 0, 1280, 720);
        };
        if (!laidOut()) {
            ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--off"}));
            ASSERT_TRUE(waitFor([] { return QGuiApplication::screens().size() == 1; }));
            ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x720", "--right-of", "DUMMY0"}));
        }
        ASSERT_TRUE(waitFor(laidOut)) << "Qt does not see the two monitors: " << describeScreens();

        frm_playing::forgetKeptPlace();
        vemo::platform::setAppFolder(home.path());
        home.writeFixture(QStringLiteral("system/default.mp4"), QStringLiteral("media/ad1s.mp4"));
        home.mkdir(QStringLiteral("movies/10 Anime"));
        home.mkdir(QStringLiteral("movies/11 Pops"));
        home.mkdir(QStringLiteral("movies/12 Rock"));
        settings = {"guest", "0", "0", "0", "0", home.path(QStringLiteral("web/vemo"))};

        // The operator's main window, on the first monitor.
        operatorWindow = new QWidget;
        operatorWindow->setWindowTitle(QStringLiteral("vemo main"));
        operatorWindow->setGeometry(200, 200, 400, 240);
        operatorWindow->show();
        ASSERT_TRUE(waitFor([&] { return operatorWindow->isVisible() && operatorWindow->screen() &&
                                         operatorWindow->screen()->name() == QStringLiteral("DUMMY0"); }));
    }
    void TearDown() override
    {
        delete window.data();
        delete operatorWindow.data();
        frm_playing::forgetKeptPlace();
    }

    // A song long enough to pull and plug monitors while it plays: a test picture with a tone.
    bool makeLongSong(const QString& relative, int seconds)
    {
        return run(QStringLiteral("ffmpeg"),
                   {"-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("testsrc=size=320x240:rate=25:duration=%1").arg(seconds),
                    "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-c:v", "mpeg4",
                    "-c:a", "aac", "-shortest", home.path(relative)},
                   60000);
    }

    frm_run* openShow(const QString& showScreen)
    {
        RunOptions options;
        options.settingsEntry = [this](int n) { return settings.value(n); };
        options.onEnded = [this] { ++ended; };
        options.videoSurface = true;
        options.showScreen = showScreen;
        window = frm_run::open(options, operatorWindow);
        EXPECT_TRUE(waitFor([&] { return window && window->runTop()->isVisible() && !window->controller().loading(); },
                            15000));
        EXPECT_TRUE(waitFor([&] { return window && window->isActiveWindow(); }));
        return window;
    }

    // The show covers the monitor and its bar stands across the monitor's top. The window asks
    // for 10 twips beyond each edge except the one the other monitor adjoins; the window manager
    // may still shift it by that pixel, so only the cover is checked exactly.
    static void expectOn(frm_run* w, const QString& name)
    {
        QScreen* screen = screenNamed(name);
        ASSERT_TRUE(screen) << name.toStdString();
        EXPECT_EQ(w->showScreen(), screen);
        const QRect area = screen->geometry();
        const QRect window = w->geometry();
        EXPECT_TRUE(window.contains(area)) << window.x() << "," << window.y() << " " << window.width() << "x"
                                           << window.height();
        EXPECT_LE(window.width(), area.width() + 2);
        EXPECT_LE(window.height(), area.height() + 2);
        const QRect bar = w->runTop()->geometry();
        EXPECT_LE(bar.left(), area.left());
        EXPECT_GE(bar.right(), area.right() - 1);
        EXPECT_LE(bar.top(), area.top());
        EXPECT_EQ(bar.width(), window.width());
    }

    vemo::test::TempHome home;
    QStringList settings;
    QPointer<QWidget> operatorWindow;
    QPointer<frm_run> window;
    int ended = 0;
};

TEST_F(ShowOnTwoScreens, TheShowTakesTheSecondMonitorAndTheOperatorKeepsTheFirst)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->name(), QStringLiteral("DUMMY0"));
    frm_run* w = openShow(QString());  // 自動
    ASSERT_TRUE(w);
    expectOn(w, QStringLiteral("DUMMY1"));
    EXPECT_TRUE(w->ownScreen());
    EXPECT_DOUBLE_EQ(w->scale(), 0.9375);

    // The list window opens on the operator's monitor, not over the audience's picture.
    frm_playing* list = w->playing();
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && list->frameGeometry().height() > list->height(); }));
    runFor(500);
    EXPECT_EQ(QGuiApplication::screenAt(list->frameGeometry().center()), screenNamed(QStringLiteral("DUMMY0")));
    EXPECT_EQ(QGuiApplication::screenAt(operatorWindow->frameGeometry().center()),
              screenNamed(QStringLiteral("DUMMY0")));
    // Beside the main window, not over it.
    EXPECT_FALSE(list->frameGeometry().intersects(operatorWindow->frameGeometry()));

    // The audience sees the advertisement under the bar; the operator's monitor has the desktop
    // with the main window and the list.
    w->runTop()->bar().ShowBarNotice(QStringLiteral("べもあくてぃーぶ！"), colours::kWhite);
    runFor(500);
    const QImage audience = grabScreen(screenNamed(QStringLiteral("DUMMY1")));
    const QImage operatorSide = grabScreen(screenNamed(QStringLiteral("DUMMY0")));
    keepShot(audience, QStringLiteral("two-screens-show.png"));
    keepShot(operatorSide, QStringLiteral("two-screens-operator.png"));
    ASSERT_EQ(audience.size(), QSize(1280, 720));
    const int barHeight = w->runTop()->height();
    EXPECT_EQ(barHeight, 51);  // 810 twips at 720 / 768 of the design's screen
    EXPECT_GT(litShare(audience, QRect(0, barHeight + 40, 1280, 720 - barHeight - 80)), 0.2)
        << "the advertisement is not seen on the show's monitor";
    EXPECT_GT(litShare(audience, QRect(0, 0, 400, barHeight)), 0.01) << "no text on the bar";
    EXPECT_LT(litShare(audience, QRect(0, 0, 400, barHeight)), 0.5) << "the bar is not black";
}

TEST_F(ShowOnTwoScreens, MonitorsPulledAndPluggedInDuringASongMoveTheShowAndTheSongGoesOn)
{
    ASSERT_TRUE(makeLongSong(QStringLiteral("movies/12 Rock/[123456]長い曲.mp4"), 40));
    frm_run* w = openShow(QString());
    ASSERT_TRUE(w);
    expectOn(w, QStringLiteral("DUMMY1"));
    ShowController& show = w->controller();
    auto* player = dynamic_cast<vemo::player::MpvPlayer*>(&w->gomMain());
    ASSERT_TRUE(player);

    show.setInputText(QStringLiteral("123456"));
    show.Process_Input();
    show.setInputText(QString());
    ASSERT_TRUE(waitFor([&] {
        return w->gomMain().mediaFile().contains(QStringLiteral("123456")) &&
               w->gomMain().playState() == vemo::player::PlayState::Playing && player->position() > 0.5;
    }, 20000)) << "the song did not start";
    const QString song = w->gomMain().mediaFile();
    const int count = show.state().queue.count();

    // The show's monitor is pulled: the show moves to the one left and says so; the song plays on.
    const double beforePull = player->position();
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--off"}));
    ASSERT_TRUE(waitFor([&] { return QGuiApplication::screens().size() == 1 &&
                                     w->showScreen() == screenNamed(QStringLiteral("DUMMY0")); }))
        << "the show did not move to the monitor left";
    expectOn(w, QStringLiteral("DUMMY0"));
    EXPECT_FALSE(w->ownScreen());
    // The list goes below the bar, as on a single screen.
    ASSERT_TRUE(waitFor([&] { return w->playing()->frameGeometry().top() >= w->runTop()->frameGeometry().bottom(); }))
        << w->playing()->frameGeometry().top();
    EXPECT_EQ(w->playing()->frameGeometry().left(), 0);
    ASSERT_TRUE(waitFor([&] { return w->runTop()->bar().text() == QStringLiteral("表示画面 ＞ DUMMY0 (1280×720)"); }))
        << w->runTop()->bar().text().toStdString();
    runFor(1000);
    EXPECT_EQ(w->gomMain().mediaFile(), song);
    EXPECT_EQ(w->gomMain().playState(), vemo::player::PlayState::Playing);
    const double afterPull = player->position();
    EXPECT_GT(afterPull, beforePull + 0.5) << "the song did not go on (" << beforePull << " -> " << afterPull << ")";
    EXPECT_EQ(show.state().queue.count(), count);
    const QImage single = grabScreen(screenNamed(QStringLiteral("DUMMY0")));
    keepShot(single, QStringLiteral("monitor-pulled.png"));
    EXPECT_GT(litShare(single, QRect(0, 120, 1280, 480)), 0.2) << "the song is not seen on the monitor left";

    // A monitor is plugged in: with 自動 the show goes there, and the song plays on.
    ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", "1280x720", "--right-of", "DUMMY0"}));
    ASSERT_TRUE(waitFor([&] { return w->showScreen() == screenNamed(QStringLiteral("DUMMY1")); }))
        << "the show did not move to the monitor plugged in";
    expectOn(w, QStringLiteral("DUMMY1"));
    ASSERT_TRUE(waitFor([&] { return w->runTop()->bar().text() == QStringLiteral("表示画面 ＞ DUMMY1 (1280×720)"); }));
    // The list goes back to the operator's monitor.
    ASSERT_TRUE(waitFor([&] {
        return QGuiApplication::screenAt(w->playing()->frameGeometry().center()) == screenNamed(QStringLiteral("DUMMY0"));
    }));
    runFor(1000);
    EXPECT_EQ(w->gomMain().mediaFile(), song);
    EXPECT_EQ(w->gomMain().playState(), vemo::player::PlayState::Playing);
    EXPECT_GT(player->position(), afterPull + 0.5);
    EXPECT_TRUE(w->isActiveWindow() || w->txt_input->hasFocus());
    const QImage back = grabScreen(screenNamed(QStringLiteral("DUMMY1")));
    keepShot(back, QStringLiteral("monitor-plugged.png"));
    EXPECT_GT(litShare(back, QRect(0, 120, 1280, 480)), 0.2) << "the song is not seen on the monitor plugged in";
    EXPECT_EQ(ended, 0);
}

TEST_F(ShowOnTwoScreens, AScreenNamedInTheSettingsThatIsNotConnectedFallsBackToAutomatic)
{
    frm_run* w = openShow(QStringLiteral("HDMI-9"));
    ASSERT_TRUE(w);
    expectOn(w, QStringLiteral("DUMMY1"));
    ASSERT_TRUE(waitFor([&] {
        return w->runTop()->bar().text() == QStringLiteral("設定の画面「HDMI-9」がありません ＞ 自動: DUMMY1 (1280×720)");
    })) << w->runTop()->bar().text().toStdString();

    // A screen named by number goes there, also when it is the operator's own. The show deleted
    // here ends as a crash would, so its recovery file goes first, or the next show would ask.
    delete window.data();
    QFile::remove(RecoveryStore::path());
    w = openShow(QStringLiteral("1"));
    ASSERT_TRUE(w);
    expectOn(w, QStringLiteral("DUMMY0"));
    EXPECT_FALSE(w->ownScreen());
}

// The bar at 3840x2160 and at 1280x720: the same share of the monitor as at 1024x768, its text
// whole (descenders drawn, nothing on the bar's bottom row).
TEST_F(ShowOnTwoScreens, TheBarScalesWithTheMonitorAndItsGlyphsStayWhole)
{
    // A 3840x2160 mode (CEA 30 Hz timings); a repeated test finds it made already.
    if (!xrandr({"--addmode", "DUMMY1", "vemo3840x2160"})) {
        ASSERT_TRUE(xrandr({"--newmode", "vemo3840x2160", "297.00", "3840", "4016", "4104", "4400", "2160", "2168",
                            "2178", "2250", "+hsync", "+vsync"}));
        ASSERT_TRUE(xrandr({"--addmode", "DUMMY1", "vemo3840x2160"}));
    }
    struct Case {
        const char* mode;
        QSize size;
    };
    const Case cases[] = {{"vemo3840x2160", {3840, 2160}}, {"1280x720", {1280, 720}}};
    const QString text = QStringLiteral("gyp予約Q");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Another monitor in place of the second one (Qt 6.4 does not always see a monitor's mode
        // changed in place).
        ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--off"}));
        ASSERT_TRUE(waitFor([] { return QGuiApplication::screens().size() == 1; }));
        ASSERT_TRUE(xrandr({"--output", "DUMMY1", "--mode", c.mode, "--right-of", "DUMMY0"}));
        QScreen* screen = nullptr;
        ASSERT_TRUE(waitFor([&] {
            screen = screenNamed(QStringLiteral("DUMMY1"));
            return screen && screen->geometry().size() == c.size;
        })) << describeScreens();
        const double scale = showScale(c.size);
        frm_run_top top;
        top.setScale(scale);
        top.placeAcross(screen->geometry());
        top.bar().ShowBarNotice(text, colours::kWhite);
        ASSERT_TRUE(waitFor([&] { return top.isVisible(); }));
        runFor(500);

        // The bar's height and the label's font take the share they take at 1024x768.
        const QRect bar = top.geometry();
        ASSERT_EQ(bar.topLeft(), screen->geometry().topLeft());
        EXPECT_NEAR(double(bar.height()) / c.size.height(), 54.0 / 768, 0.5 / c.size.height() + 1e-9);
        QLabel* label = top.lbl_str();
        const QFontMetrics metrics(label->font());
        const double designShare = double(QFontMetrics(frm_run_top::labelFont()).height()) / 768;
        EXPECT_NEAR(double(metrics.height()) / c.size.height(), designShare, designShare * 0.06);

        const QImage shot = grabScreen(screen);
        keepShot(shot.copy(QRect(0, 0, std::min(c.size.width(), 1600), bar.height() + 20)),
                 QStringLiteral("bar-%1.png").arg(c.size.width()));
        const QRect labelOnScreen(label->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft(), label->size());
        const int baseline = labelOnScreen.top() + metrics.ascent();
        const QRect glyphs = metrics.boundingRect(text).translated(labelOnScreen.left(), baseline);
        EXPECT_TRUE(QRect(0, 0, bar.width(), bar.height()).contains(glyphs));
        const QRect textArea(labelOnScreen.left(), 0, glyphs.width() + 4, bar.height());
        int lowest = -1;
        int highest = bar.height();
        int count = 0;
        for (int y = textArea.top(); y <= textArea.bottom(); ++y)
            for (int x = textArea.left(); x <= textArea.right(); ++x)
                if (lit(shot.pixel(x, y))) {
                    lowest = std::max(lowest, y);
                    highest = std::min(highest, y);
                    ++count;
                }
        ASSERT_GT(count, int(100 * scale * scale)) << "no text on the bar";
        EXPECT_GT(lowest, baseline + int(3 * scale)) << "the descenders are cut";
        EXPECT_LT(lowest, bar.height() - 1);
        EXPECT_GT(highest, 0) << "the glyphs touch the bar's top edge";
        for (int x = textArea.left(); x <= textArea.right(); ++x)
            ASSERT_FALSE(lit(shot.pixel(x, bar.height() - 1))) << "text pixel on the bottom row at x " << x;
        // Below the bar the monitor's own picture (the desktop) is not the bar's text.
        EXPECT_EQ(top.barWidth(), int(std::lround(c.size.width() * 15 / scale)));
    }
}

}  // namespace
