// The real video surface under Xvfb (Mesa's software OpenGL): what the audience sees.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>

#include "player/VideoSurface.h"
#include "player/frm_testplayer.h"
#include "support/TestSupport.h"

using vemo::test::runFor;
using vemo::test::waitFor;

using vemo::player::PlayState;
using vemo::player::VideoSurface;
using vemo::player::frm_testplayer;
using vemo::test::fixturePath;

namespace {

QString media(const char* name) { return fixturePath(QStringLiteral("media/") + QLatin1String(name)); }

enum class Hue { Black, Red, Green, Blue, Other };

Hue hueOf(QRgb pixel)
{
    const int r = qRed(pixel), g = qGreen(pixel), b = qBlue(pixel);
    if (r < 40 && g < 40 && b < 40)
        return Hue::Black;
    if (r > 150 && g < 90 && b < 90)
        return Hue::Red;
    if (g > 100 && r < 90 && b < 90)
        return Hue::Green;
    if (b > 150 && r < 90 && g < 90)
        return Hue::Blue;
    return Hue::Other;
}

const char* hueName(Hue hue)
{
    switch (hue) {
    case Hue::Black: return "black";
    case Hue::Red: return "red";
    case Hue::Green: return "green";
    case Hue::Blue: return "blue";
    default: return "other";
    }
}

// A point of the picture clear of the clips' centred caption, halfway down.
QPoint pictureSpot(const QRect& area) { return QPoint(area.x() + area.width() / 8, area.y() + area.height() / 2); }

// What the screen shows at a point of the widget.
Hue screenHue(QWidget* widget, QPoint at)
{
    const QPoint global = widget->mapToGlobal(at);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage();
    return shot.isNull() ? Hue::Other : hueOf(shot.pixel(0, 0));
}

// The show's screen: a frameless window over the whole (4:3) screen with a "-mode:max" player
// filling it; the 16:9 clips get black bars above and below.
TEST(VideoSurface, ShowsTheClipFullScreenAndHoldsTheFirstFrameOfTheAdvertisement)
{
    QWidget show(nullptr, Qt::Window | Qt::FramelessWindowHint);
    show.setGeometry(QGuiApplication::primaryScreen()->geometry());
    auto* gom_main = new VideoSurface(QStringLiteral("-mode:max"), &show);
    gom_main->setGeometry(show.rect());
    // No controls: the keyboard and the mouse stay with the show window.
    EXPECT_EQ(gom_main->displayMode(), VideoSurface::DisplayMode::Max);
    EXPECT_EQ(gom_main->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(gom_main->testAttribute(Qt::WA_TransparentForMouseEvents));
    show.show();
    ASSERT_TRUE(waitFor([&] { return gom_main->hasRenderContext(); }));
    auto& player = gom_main->player();
    const QPoint centre = pictureSpot(show.rect());
    const QPoint bar(show.width() / 2, 20);

    player.setMediaFile(media("clip2s.mp4"));  // blue
    player.play();
    ASSERT_TRUE(waitFor([&] { return player.position() > 0.3; }));
    EXPECT_EQ(player.playState(), PlayState::Playing);
    ASSERT_TRUE(waitFor([&] { return screenHue(&show, centre) == Hue::Blue; }))
        << hueName(screenHue(&show, centre));
    EXPECT_EQ(screenHue(&show, bar), Hue::Black);
    const QImage frame = gom_main->grabFramebuffer();
    EXPECT_EQ(hueOf(frame.pixel(pictureSpot(frame.rect()))), Hue::Blue);

    // Load-and-hold of the advertisement (green): its first frame stays on screen.
    player.stop();
    player.setMediaFile(media("ad1s.mp4"));
    player.play();
    player.stop();
    ASSERT_TRUE(waitFor([&] { return screenHue(&show, centre) == Hue::Green; }))
        << hueName(screenHue(&show, centre));
    runFor(1500);  // longer than the advertisement
    EXPECT_EQ(player.playState(), PlayState::Stopped);
    EXPECT_EQ(player.mediaFile(), media("ad1s.mp4"));
    EXPECT_EQ(screenHue(&show, centre), Hue::Green);
    EXPECT_EQ(hueOf(gom_main->grabFramebuffer().pixel(centre)), Hue::Green);

    // Hiding the player uncovers the window behind it; playback goes on to its end meanwhile.
    QPalette pal = show.palette();
    pal.setColor(QPalette::Window, Qt::white);
    show.setPalette(pal);
    show.setAutoFillBackground(true);
    player.setMediaFile(media("clip1s.mp4"));  // red
    player.play();
    player.setVisible(false);
    EXPECT_FALSE(gom_main->isVisible());
    ASSERT_TRUE(waitFor([&] { return screenHue(&show, centre) == Hue::Other; }));  // white
    ASSERT_TRUE(waitFor([&] { return player.playState() == PlayState::Stopped; }, 5000));
    EXPECT_GT(player.position(), 0.8);
    player.setVisible(true);
    ASSERT_TRUE(waitFor([&] { return screenHue(&show, centre) == Hue::Red; }))  // its last frame
        << hueName(screenHue(&show, centre));
}

TEST(VideoSurface, AFileSetBeforeTheSurfaceWasShownAppearsWhenItIs)
{
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(100, 100, 320, 180);
    auto* surface = new VideoSurface(QStringLiteral("-mode:max"), &window);
    surface->setGeometry(window.rect());
    surface->player().setMediaFile(media("ad1s.mp4"));
    // Without a picture yet the file still opens (the sound would play).
    ASSERT_TRUE(waitFor([&] { return surface->player().isOpen(); }));
    EXPECT_FALSE(surface->player().loadFailed());
    window.show();
    ASSERT_TRUE(waitFor([&] { return screenHue(&window, pictureSpot(window.rect())) == Hue::Green; }))
        << hueName(screenHue(&window, pictureSpot(window.rect())));
    EXPECT_EQ(surface->player().playState(), PlayState::Stopped);
    surface->player().play();
    EXPECT_EQ(surface->player().playState(), PlayState::Playing);
    ASSERT_TRUE(waitFor([&] { return surface->player().playState() == PlayState::Stopped; }));
}

TEST(FrmTestplayer, FollowsTheWindowSizeAndPlays)
{
    frm_testplayer preview;
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("testplayer"));
    preview.setWindowTitle(QStringLiteral("12-3456 テスト"));
    preview.resize(800, 600);
    preview.show();
    ASSERT_TRUE(waitFor([&] { return preview.gom_testplayer()->hasRenderContext(); }));
    // 800 x 600 pixels are 12000 x 9000 twips; the player is 100 and 330 twips smaller.
    EXPECT_EQ(preview.gom_testplayer()->size(), QSize(793, 578));
    preview.resize(400, 300);
    EXPECT_EQ(preview.gom_testplayer()->size(), QSize(393, 278));
    EXPECT_EQ(preview.gom_testplayer()->displayMode(), VideoSurface::DisplayMode::Normal);

    preview.openAndPlay(media("clip2s.mp4"));
    EXPECT_EQ(preview.player().playState(), PlayState::Playing);
    const QPoint centre = pictureSpot(preview.gom_testplayer()->geometry());
    ASSERT_TRUE(waitFor([&] { return screenHue(&preview, centre) == Hue::Blue; }))
        << hueName(screenHue(&preview, centre));

    // The plain player: a click on the picture pauses, the next one resumes.
    auto click = [&] {
        VideoSurface* surface = preview.gom_testplayer();
        const QPointF at(surface->width() / 2.0, surface->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, surface->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(surface, &press);
        QApplication::sendEvent(surface, &release);
    };
    click();
    EXPECT_EQ(preview.player().playState(), PlayState::Paused);
    click();
    EXPECT_EQ(preview.player().playState(), PlayState::Playing);

    preview.close();
    EXPECT_EQ(preview.player().playState(), PlayState::Stopped);
}

}  // namespace
