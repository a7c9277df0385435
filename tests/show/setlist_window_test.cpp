// The setlist on the show window (offscreen, players without a display): a print entry shows on
// lbl_setlistinfo in its colour, centred, and goes when its time is over.
#include <gtest/gtest.h>

#include <QFile>

#include "platform/AppFolder.h"
#include "platform/TextCodec.h"
#include "show/SetlistExecution.h"
#include "show/ui/frm_run.h"
#include "support/TestSupport.h"

using namespace vemo::show;

// The test drives the cycle by hand: it stops the player, calls the monitor and interval ticks,
// then counts setlist ticks, so it needs no real waiting.
TEST(SetlistWindow, PrintEntryShowsCentredInItsColourAndGoes)
{
    vemo::test::TempHome home;
    vemo::platform::setAppFolder(home.path());
    // The lambda runs on the spot and its bytes become the advertisement file. If the fixture
    // can't be opened it yields an empty array.
    home.write("system/default.mp4", [] {
        QFile f(vemo::test::fixturePath("media/ad1s.mp4"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    home.write("movies/10 Anime/[100005]Opening.mp4", "");
    // C++ turns \\n into a backslash and an n, so the setlist file stays on one line. The label
    // must show a real line break in their place.
    home.write("system/setlist.txt", vemo::platform::encodeText(QStringLiteral("print(2,1,Hello\\nWorld)\r\n")));
    const QStringList settings{"guest", "0", "0", "0", "1", home.path("web/vemo")};

    RunOptions options;
    options.settingsEntry = [&settings](int n) { return settings.value(n); };
    options.videoSurface = false;
    frm_run* w = frm_run::open(options);
    w->controller().onActiveTick();
    EXPECT_TRUE(waitUntilLoaded(w->controller()));
    ShowController& show = w->controller();
    ASSERT_TRUE(w->isVisible());
    ASSERT_NE(w->setlistExecution(), nullptr);
    EXPECT_TRUE(show.state().setlistLoaded);
    EXPECT_TRUE(show.webRequests().polling());
    EXPECT_FALSE(w->lbl_setlistinfo->isVisible());

    w->gomMain().stop();  // the advertisement has ended
    show.playback().onCheckerTick();
    show.playback().onMarginTick();
    QLabel* label = w->lbl_setlistinfo;
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), "Hello\nWorld");
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // One pixel of slack covers integer rounding: a QRect spanning 0 to 799 has its centre at 399,
    // while 800 / 2 is 400.
    EXPECT_NEAR(label->geometry().center().x(), w->width() / 2, 1);
    EXPECT_NEAR(label->geometry().center().y(), w->height() / 2, 1);
    EXPECT_TRUE(w->setlistExecution()->entryRunning());

    // The entry lasts two ticks: the first leaves the label up, the second takes it down and the
    // monitor runs on.
    w->setlistExecution()->onSetlistTick();
    EXPECT_TRUE(label->isVisible());
    w->setlistExecution()->onSetlistTick();
    EXPECT_FALSE(label->isVisible());
    EXPECT_TRUE(show.playback().monitorRunning());

    show.endShow();
    EXPECT_FALSE(show.webRequests().polling());
    delete w;
}
