// The show's windows on a real X server with a window manager (openbox), as the operator and the
// audience meet them: a close request from the window manager, the marquee bar's text drawn
// whole, the list window's place below the bar. Set VEMO_SHOTS to a folder to keep screenshots.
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
#include "platform/ui/Twips.h"
#include "player/VideoSurface.h"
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

const QString kQuestion = QStringLiteral("vemoを終了しますか？ Y>Esc");

// Runs a command to its end, within a bounded time.
bool run(const QString& program, const QStringList& arguments)
{
    return vemo::test::runProgram(program, arguments, 10000);
}

// Gives the window the focus the way a user would, then presses the key there.
bool pressOn(QWidget* window, const QStringList& keys)
{
    return vemo::test::pressKeysOn(QString::number(window->winId()), keys);
}
bool pressOn(QWidget* window, const QString& key) { return pressOn(window, QStringList{key}); }

bool lit(QRgb pixel) { return qRed(pixel) + qGreen(pixel) + qBlue(pixel) > 3 * 60; }

class ShowUnderWindowManager : public vemo::test::UnderWindowManager {
protected:
    void SetUp() override
    {
        frm_playing::forgetKeptPlace();
        vemo::platform::setAppFolder(home.path());
        home.writeFixture(QStringLiteral("system/default.mp4"), QStringLiteral("media/ad1s.mp4"));
        home.writeFixture(QStringLiteral("movies/12 Rock/[123456]夜に駆ける.mp4"), QStringLiteral("media/clip2s.mp4"));
        home.mkdir(QStringLiteral("movies/10 Anime"));
        home.mkdir(QStringLiteral("movies/11 Pops"));
        settings = {"guest", "0", "0", "0", "0", home.path(QStringLiteral("web/vemo"))};
    }
    void TearDown() override
    {
        delete window.data();
        frm_playing::forgetKeptPlace();
    }

    // Opens the show as the main window does and lets its start tick and loading run.
    frm_run* openShow(bool videoSurface)
    {
        RunOptions options;
        options.settingsEntry = [this](int n) { return settings.value(n); };
        options.onEnded = [this] { ++ended; };
        options.videoSurface = videoSurface;
        window = frm_run::open(options);
        EXPECT_TRUE(waitFor([&] {
            return window && window->runTop()->isVisible() && !window->controller().loading() &&
                   window->runTop()->bar().text() == QStringLiteral("べもあくてぃーぶ！");
        }));
        EXPECT_TRUE(waitFor([&] { return window && window->isActiveWindow(); }));
        return window;
    }

    vemo::test::TempHome home;
    QStringList settings;
    QPointer<frm_run> window;
    int ended = 0;
};

TEST_F(ShowUnderWindowManager, AltF4AsksFirstAndASecondCloseEndsTheShow)
{
    frm_run* w = openShow(false);
    ASSERT_TRUE(w);
    MarqueeBar& bar = w->runTop()->bar();

    // The window manager's close request (openbox binds Alt+F4 to it) asks; the show goes on.
    ASSERT_TRUE(pressOn(w, QStringLiteral("alt+F4")));
    ASSERT_TRUE(waitFor([&] { return bar.text() == kQuestion; })) << bar.text().toStdString();
    runFor(300);
    EXPECT_EQ(ended, 0);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(w->isVisible());

    // The question expires with the bar, five seconds later: the next request asks again.
    ASSERT_TRUE(waitFor([&] { return bar.text().isEmpty(); }, 7000));
    ASSERT_TRUE(pressOn(w, QStringLiteral("alt+F4")));
    ASSERT_TRUE(waitFor([&] { return bar.text() == kQuestion; }));
    EXPECT_EQ(ended, 0);

    // A second request while the question stands ends the show.
    ASSERT_TRUE(pressOn(w, QStringLiteral("alt+F4")));
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
    EXPECT_TRUE(waitFor([&] { return window.isNull(); }));
}

TEST_F(ShowUnderWindowManager, EscAfterACloseRequestEndsTheShow)
{
    frm_run* w = openShow(false);
    ASSERT_TRUE(w);
    ASSERT_TRUE(pressOn(w, QStringLiteral("alt+F4")));
    ASSERT_TRUE(waitFor([&] { return w->runTop()->bar().text() == kQuestion; }));
    ASSERT_TRUE(pressOn(w, QStringLiteral("Escape")));
    ASSERT_TRUE(waitFor([&] { return ended == 1; }));
}

// Bold 27.75 pt in the 810-twip bar: with the fallback font the descenders used to be cut.
TEST_F(ShowUnderWindowManager, TheBarShowsItsTextWhole)
{
    frm_run_top top;
    top.placeAcross(QRect(0, 0, 1024, 768));
    const QString text = QStringLiteral("gyp予約Q");
    top.bar().ShowBarNotice(text, colours::kWhite);
    ASSERT_TRUE(waitFor([&] { return top.isVisible(); }));
    runFor(500);

    const QRect barRect = top.geometry();
    ASSERT_EQ(barRect.height(), vemo::platform::twipsToPixels(frm_run_top::kDesignHeight));
    QLabel* label = top.lbl_str();
    const QFontMetrics metrics(label->font());
    // The font's full height, and the box of the glyphs drawn from the baseline, lie in the bar.
    const QRect labelOnScreen(label->mapToGlobal(QPoint(0, 0)), label->size());
    EXPECT_GE(labelOnScreen.top(), barRect.top());
    EXPECT_GE(barRect.bottom(), labelOnScreen.top() + metrics.height() - 1);
    const int baseline = labelOnScreen.top() + metrics.ascent();
    const QRect glyphs = metrics.boundingRect(text).translated(labelOnScreen.left(), baseline);
    EXPECT_TRUE(barRect.contains(glyphs)) << glyphs.top() << ".." << glyphs.bottom() << " in " << barRect.top()
                                          << ".." << barRect.bottom();

    const QImage shot = grabScreen();
    keepShot(shot.copy(barRect.adjusted(0, 0, 0, 20)), "bar-gyp.png");
    const QRect textArea(labelOnScreen.left(), barRect.top(), glyphs.width() + 4, barRect.height());
    int lowest = -1;
    int count = 0;
    for (int y = textArea.top(); y <= textArea.bottom(); ++y)
        for (int x = textArea.left(); x <= textArea.right(); ++x)
            if (lit(shot.pixel(x, y))) {
                lowest = std::max(lowest, y);
                ++count;
            }
    ASSERT_GT(count, 100) << "no text on the bar";
    // The descenders are drawn (below the baseline) and end above the bar's bottom row.
    EXPECT_GT(lowest, baseline + 3);
    EXPECT_LT(lowest, barRect.bottom());
    for (int x = textArea.left(); x <= textArea.right(); ++x)
        EXPECT_FALSE(lit(shot.pixel(x, barRect.bottom()))) << "text pixel on the bottom row at x " << x;
}

TEST_F(ShowUnderWindowManager, TheListWindowOpensBelowTheBarAndTheShowIsSeen)
{
    frm_run* w = openShow(true);
    ASSERT_TRUE(w);
    frm_playing* list = w->playing();
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && list->frameGeometry().height() > list->height(); }));
    vemo::test::runFor(300);
    const QRect bar = w->runTop()->frameGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_GE(list->frameGeometry().top(), bar.bottom() + 1);
    EXPECT_LE(list->frameGeometry().top(), bar.bottom() + 4);
    EXPECT_EQ(list->frameGeometry().left(), screen.left());

    // A reservation: the list names it and the bar announces it.
    ASSERT_TRUE(pressOn(w, {"1", "2", "3", "4", "5", "6", "Return"}));
    ASSERT_TRUE(waitFor([&] { return w->controller().state().queue.count() == 1; }));
    ASSERT_TRUE(waitFor([&] { return w->runTop()->bar().text().startsWith(QStringLiteral("受付(01)")); }));
    runFor(700);
    QImage shot = grabScreen();
    keepShot(shot, "show-list-bar.png");
    // The list's title bar is seen just below the bar: not the bar's black, not hidden.
    const QPoint titleBar(list->frameGeometry().left() + list->frameGeometry().width() / 2,
                          list->frameGeometry().top() + 2);
    EXPECT_TRUE(lit(shot.pixel(titleBar)) || qBlue(shot.pixel(titleBar)) > 60);

    // The operator moves the list (a move through the window manager): it stays there for the
    // next show.
    const QPoint opened = list->pos();
    ASSERT_TRUE(run(QStringLiteral("xdotool"),
                    {QStringLiteral("windowmove"), QString::number(list->winId()), "500", "300"}));
    ASSERT_TRUE(waitFor([&] { return list->pos() != opened && list->pos().x() >= 490; }))
        << list->pos().x() << "," << list->pos().y();
    runFor(300);
    const QPoint moved = list->pos();
    // Esc twice; the playback cycle's own texts (the interval, the song) may come between the
    // two presses and take the question away, so the operator presses again.
    for (int attempt = 0; attempt < 3 && ended == 0; ++attempt) {
        ASSERT_TRUE(pressOn(w, {"Escape", "Escape"}));
        waitFor([&] { return ended == 1; }, 2000);
    }
    ASSERT_TRUE(waitFor([&] { return ended == 1 && window.isNull(); }));
    frm_run* again = openShow(false);
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitFor([&] { return again->playing()->isVisible(); }));
    runFor(300);
    EXPECT_EQ(again->playing()->pos(), moved);
}

// A show whose log cannot be written says so once, in red on the bar, and plays on: the operator
// reads it on the screen.
TEST_F(ShowUnderWindowManager, AShowLogThatCannotBeWrittenIsToldOnceInRed)
{
    home.mkdir(QStringLiteral("system/show_log.txt"));  // a folder where the log should be
    const QString failure = QStringLiteral("ショーログを書けません ＞ 同じ名前のフォルダがあります：") +
                            vemo::platform::nativePath(home.path(QStringLiteral("system/show_log.txt")));
    RunOptions options;
    options.settingsEntry = [this](int n) { return settings.value(n); };
    options.onEnded = [this] { ++ended; };
    options.videoSurface = true;
    window = frm_run::open(options);
    ASSERT_TRUE(waitFor([&] { return window && !window->controller().loading() && window->runTop()->isVisible(); }));
    MarqueeBar& bar = window->runTop()->bar();
    ASSERT_TRUE(waitFor([&] { return bar.text() == failure; })) << bar.text().toStdString();
    EXPECT_EQ(bar.colour(), colours::kRed);
    runFor(400);
    const QRect barRect = window->runTop()->frameGeometry();
    const QImage shot = grabScreen();
    keepShot(shot, "show-log-failure.png");
    int red = 0;
    for (int y = barRect.top(); y <= barRect.bottom(); ++y)
        for (int x = barRect.left(); x <= barRect.right(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) > 180 && qGreen(p) < 80 && qBlue(p) < 80)
                ++red;
        }
    EXPECT_GT(red, 200) << "no red text on the bar";

    // A song plays on; its start is not written either, and the bar does not say it again.
    ASSERT_TRUE(pressOn(window, {"1", "2", "3", "4", "5", "6", "Return"}));
    ASSERT_TRUE(waitFor([&] { return bar.text().startsWith(QStringLiteral("再生 ＞ 12-3456")); }, 15000))
        << bar.text().toStdString();
    runFor(1200);
    EXPECT_NE(bar.text(), failure);
}

// A song of sound only plays over a plain card with its number and title, not over the frozen
// picture of the advertisement; the advertisement held after it shows its picture again.
TEST_F(ShowUnderWindowManager, ASongOfSoundOnlyPlaysOverItsCard)
{
    home.writeFixture(QStringLiteral("movies/12 Rock/[123457]音だけの歌.m4a"), QStringLiteral("media/tone6s.m4a"));
    openShow(true);
    ASSERT_TRUE(window);
    auto* surface = window->findChild<vemo::player::VideoSurface*>(QStringLiteral("gom_main"));
    ASSERT_TRUE(surface);
    MarqueeBar& bar = window->runTop()->bar();
    const QRect screen = window->geometry();
    auto countIn = [](const QImage& shot, const QRect& area, auto&& test) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); y += 2)
            for (int x = area.left(); x <= area.right(); x += 2)
                n += test(shot.pixel(x, y)) ? 1 : 0;
        return n;
    };
    auto green = [](QRgb p) { return qGreen(p) > 100 && qRed(p) < 90 && qBlue(p) < 90; };
    auto white = [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; };
    // The right half of the picture's middle: the list window covers the left one; the card's
    // centred lines reach into it.
    const QRect middle(screen.x() + screen.width() * 11 / 20, screen.y() + screen.height() / 4, screen.width() * 8 / 20,
                       screen.height() / 2);
    ASSERT_TRUE(waitFor([&] { return countIn(grabScreen(), middle, green) > 100; }, 10000))
        << "the advertisement's picture is not on screen";

    ASSERT_TRUE(pressOn(window, {"1", "2", "3", "4", "5", "7", "Return"}));
    ASSERT_TRUE(waitFor([&] { return bar.text().startsWith(QStringLiteral("再生 ＞ 12-3457")); }, 15000))
        << bar.text().toStdString();
    ASSERT_TRUE(waitFor([&] { return surface->showsAudioCard(); }, 5000));
    EXPECT_EQ(surface->player().audioCard(), QStringLiteral("12-3457\n音だけの歌"));
    runFor(500);
    EXPECT_EQ(surface->player().playState(), vemo::player::PlayState::Playing);
    const QImage card = grabScreen();
    keepShot(card, "audio-card.png");
    EXPECT_EQ(countIn(card, middle, green), 0) << "the advertisement's picture stands behind the song";
    EXPECT_GT(countIn(card, middle, white), 200) << "no text on the card";
    EXPECT_GT(countIn(card, middle, [](QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 60; }),
              middle.width() * middle.height() / 4 / 2)
        << "the card is not black";

    // Its end: the advertisement is held again, with its picture.
    ASSERT_TRUE(waitFor([&] { return !surface->showsAudioCard(); }, 15000));
    const bool back = waitFor([&] { return countIn(grabScreen(), middle, green) > 100; }, 15000);
    keepShot(grabScreen(), "audio-card-then-advert.png");
    EXPECT_TRUE(back) << "the advertisement's picture did not come back: " << surface->player().mediaFile().toStdString()
                      << " open " << surface->player().isOpen() << " state " << int(surface->player().playState());
}

}  // namespace
