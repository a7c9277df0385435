// The reservation page's QR code on the show's interval screen, under a real X server with the
// real video surface and the real `vemo web` as the page: the code appears over the held
// advertisement and a screenshot of it decodes (zbarimg) to the page's address; it goes during a
// song and a setlist text, and comes back in the interval after the song.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QProcess>
#include <QScreen>

#include "platform/AppFolder.h"
#include "show/ui/frm_run.h"
#include "show/ui/frm_run_top.h"
#include "support/TestSupport.h"
#include "support/XDisplay.h"
#include "LoopbackPage.h"

using namespace vemo::show;

namespace {

// The whole screen as the audience sees it, saved; the path.
QString grabScreen(const QString& name)
{
    return vemo::test::saveShot(vemo::test::grabScreen(), QStringLiteral(VEMO_SHOTS_DIR), name);
}

// What zbarimg reads from the picture: its exit status (0: a code found, 4: none) and the text.
std::pair<int, QString> decode(const QString& picture)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), picture});
    if (!zbar.waitForFinished(20000))
        return {-1, {}};
    return {zbar.exitCode(), QString::fromUtf8(zbar.readAllStandardOutput()).trimmed()};
}

}  // namespace

TEST(PageBadge, TheIntervalShowsTheQrCodeAndASongDoesNot)
{
    vemo::test::TempHome home;
    vemo::platform::setAppFolder(home.path());
    home.writeFixture(QStringLiteral("system/default.mp4"), QStringLiteral("media/ad1s.mp4"));
    home.mkdir(QStringLiteral("movies/10 Anime"));
    home.mkdir(QStringLiteral("movies/11 Pops"));
    home.writeFixture(QStringLiteral("movies/12 Rock/[123456]夜に駆ける.mp4"), QStringLiteral("media/clip2s.mp4"));
    vemo::webpage::WebPageProcess page(QStringLiteral(VEMO_PROGRAM), home.path());
    vemo::test::startLoopbackPage(page, home.path());
    ASSERT_TRUE(page.serving()) << page.output().toStdString();
    const QString address = page.screenAddress();
    ASSERT_FALSE(address.isEmpty());

    const QStringList settings = {"guest", "0", "0", "0", "1", home.path(QStringLiteral("web/vemo"))};
    RunOptions options;
    options.settingsEntry = [&settings](int n) { return settings.value(n); };
    options.pageBadge = vemo::test::pageBadgeOf(page);
    QPointer<frm_run> w = frm_run::open(options);
    w->controller().onActiveTick();
    EXPECT_TRUE(waitUntilLoaded(w->controller()));
    PageBadge* badge = w->pageBadge();
    ASSERT_NE(badge, nullptr);

    // The held advertisement: the code in the bottom-right corner, at most a fifth of the height.
    ASSERT_TRUE(vemo::test::waitFor([&] { return badge->isVisible(); }, 8000));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect onScreen(badge->mapToGlobal(QPoint(0, 0)), badge->size());
    EXPECT_LE(onScreen.height(), screen.height() / 5);
    EXPECT_TRUE(screen.contains(onScreen));
    EXPECT_GT(onScreen.left(), screen.width() * 3 / 4);
    EXPECT_GT(onScreen.top(), screen.height() * 3 / 4);
    vemo::test::runFor(300);
    const auto interval = decode(grabScreen(QStringLiteral("interval.png")));
    EXPECT_EQ(interval.first, 0);
    EXPECT_EQ(interval.second, address);

    // A setlist text hides it.
    w->setSetlistInfoVisible(true);
    badge->onPageBadgeTick();
    EXPECT_FALSE(badge->isVisible());
    w->setSetlistInfoVisible(false);
    badge->onPageBadgeTick();
    EXPECT_TRUE(badge->isVisible());

    // A song: typed in, started by the cycle; no code on the screen while it plays.
    for (QChar c : QStringLiteral("123456")) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier, QString(c));
        QApplication::sendEvent(w->txt_input, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w->txt_input, &enter);
    ASSERT_TRUE(vemo::test::waitFor([&] { return w->controller().playback().songLoaded(); }, 10000))
        << w->runTop()->bar().text().toStdString();
    // Within a few of the badge's ticks (a busy machine may delay them), while the song plays.
    EXPECT_TRUE(vemo::test::waitFor([&] { return !badge->isVisible(); }, 1000));
    vemo::test::runFor(200);  // the video's next frames drawn where the badge was
    ASSERT_TRUE(w->controller().playback().songLoaded());
    const auto song = decode(grabScreen(QStringLiteral("song.png")));
    EXPECT_EQ(song.first, 4) << song.second.toStdString();  // no code found

    // The interval after the song brings it back.
    ASSERT_TRUE(vemo::test::waitFor([&] { return !w->controller().playback().songLoaded() && badge->isVisible(); }, 15000));

    // Stopping the page takes it off the screen.
    page.stop();
    vemo::test::runFor(1200);  // the page is read once a second
    EXPECT_FALSE(badge->isVisible());

    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    vemo::platform::setAppFolder(QString());
}
