// The next-up panel on the show's interval screen, under a real X server (1280x720) with the real
// video surface, the real `vemo web` for the QR badge beside it, and reservations from the web
// handed over through add_song.tmp as the page does. The songs' durations come from a media
// analysis file written for the test (the clips themselves last a second or two).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScreen>

#include "analysis/AnalysisStore.h"
#include "platform/AppFolder.h"
#include "platform/TextCodec.h"
#include "show/NextUpFeed.h"
#include "show/ShowConfig.h"
#include "show/ui/NextUpPanel.h"
#include "show/ui/frm_playing.h"
#include "show/ui/frm_run.h"
#include "show/ui/frm_run_top.h"
#include "support/TestSupport.h"
#include "support/XDisplay.h"
#include "LoopbackPage.h"

using namespace vemo::show;

namespace {

QString grabScreen(const QString& name)
{
    return vemo::test::saveShot(vemo::test::grabScreen(), QStringLiteral(VEMO_SHOTS_DIR), name);
}

struct Song {
    int number;
    const char* file;
    const char* name;  // the reserver
    double seconds;    // the duration the analysis records
};
const Song kSongs[] = {
    {100001, "[100001]夜に駆ける.mp4", "たろう", 261},
    {100002, "[100002]紅蓮華.mp4", "はなこ", 239},
    {100003, "[100003]残酷な天使のテーゼ.mp4", "じろう", 245},
    {100004, "[100004]炎.mp4", "さくら", 275},
    {100005, "[100005]アイドル.mp4", "けんた", 213},
};

}  // namespace

TEST(NextUpPanelOnScreen, TheIntervalShowsTheNextThreeSongsBesideTheQrCode)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 720));
    vemo::test::TempHome home;
    vemo::platform::setAppFolder(home.path());
    home.writeFixture(QStringLiteral("system/default.mp4"), QStringLiteral("media/ad1s.mp4"));
    home.write(QStringLiteral("system/setlist.txt"), QByteArray());  // the show takes web requests
    vemo::analysis::AnalysisStore store;
    for (const Song& s : kSongs) {
        const QString relative = QStringLiteral("movies/01_J-POP/") + QString::fromUtf8(s.file);
        home.writeFixture(relative, QStringLiteral("media/clip1s.mp4"));
        vemo::analysis::Measurement m;
        m.outcome = vemo::analysis::Measurement::Outcome::Measured;
        m.loudness = -18;
        m.truePeak = -3;
        m.duration = s.seconds;
        store.put({*vemo::analysis::currentFileKey(home.path(), home.path(relative)), m});
    }
    ASSERT_TRUE(store.save(home.path()));

    vemo::webpage::WebPageProcess page(QStringLiteral(VEMO_PROGRAM), home.path());
    vemo::test::startLoopbackPage(page, home.path());
    ASSERT_TRUE(page.serving()) << page.output().toStdString();

    const QString online = home.path(QStringLiteral("web/vemo"));
    const QStringList settings = {"guest", "0", "0", "0", "1", online};
    RunOptions options;
    options.settingsEntry = [&settings](int n) { return settings.value(n); };
    options.pageBadge = vemo::test::pageBadgeOf(page);
    QPointer<frm_run> w = frm_run::open(options);
    w->controller().onActiveTick();
    EXPECT_TRUE(waitUntilLoaded(w->controller()));
    NextUpPanel* panel = w->nextUpPanel();
    ASSERT_NE(panel, nullptr);  // next_up=1 by default
    EXPECT_TRUE(QFile::exists(ShowConfig::filePath(home.path())));

    // Five reservations from phones, one request file at a time.
    for (const Song& s : kSongs) {
        const QString request = online + QStringLiteral("/add_song.tmp");
        ASSERT_TRUE(vemo::test::waitFor([&] { return !QFile::exists(request); }, 15000));
        home.write(QStringLiteral("web/vemo/add_song.tmp"),
                   vemo::platform::encodeCp932(QStringLiteral("%1,\"%2\"\r\n").arg(s.number).arg(QString::fromUtf8(s.name))));
    }
    // The first song starts and ends (its clip lasts a second); in the interval after it the
    // panel shows the next three of the four waiting, with their reservers and times.
    ASSERT_TRUE(vemo::test::waitFor([&] { return w->controller().playback().songLoaded(); }, 30000));
    ASSERT_TRUE(vemo::test::waitFor([&] {
        return !w->controller().playback().songLoaded() && panel->isVisible() && panel->lines().size() == 4 &&
               w->pageBadge()->isVisible();
    }, 20000));
    const QStringList lines = panel->lines();
    EXPECT_EQ(lines.at(0), QStringLiteral("次の曲"));
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("10-0002 紅蓮華\tはなこ\t"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("まもなく")));
    // The second starts after the first (239 s) and an interval: about four minutes.
    EXPECT_EQ(lines.at(2), QStringLiteral("10-0003 残酷な天使のテーゼ\tじろう\tあと約4分"));
    EXPECT_EQ(lines.at(3), QStringLiteral("10-0004 炎\tさくら\tあと約8分"));
    // Panel bottom-left and badge bottom-right, both on the screen and apart.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect panelRect(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    const QRect badgeRect(w->pageBadge()->mapToGlobal(QPoint(0, 0)), w->pageBadge()->size());
    EXPECT_TRUE(screen.contains(panelRect));
    EXPECT_LE(panelRect.height(), screen.height() / 5);
    EXPECT_LT(panelRect.left(), screen.width() / 10);
    EXPECT_FALSE(panelRect.intersects(badgeRect));
    vemo::test::runFor(300);
    grabScreen(QStringLiteral("interval-nextup-1280x720.png"));

    // The phone page's estimates are in the online folder.
    w->nextUpFeed()->onNextUpFileTick();
    QFile nextUp(online + QStringLiteral("/next_up.tsv"));
    ASSERT_TRUE(nextUp.open(QIODevice::ReadOnly));
    const QList<QByteArray> rows = nextUp.readAll().trimmed().split('\n');
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows.at(0).startsWith("1\t100002\t"));

    // The next song: no panel while it plays.
    ASSERT_TRUE(vemo::test::waitFor([&] { return w->controller().playback().songLoaded(); }, 15000));
    panel->onNextUpTick();
    EXPECT_FALSE(panel->isVisible());

    // A setlist text hides it too.
    ASSERT_TRUE(vemo::test::waitFor([&] { return !w->controller().playback().songLoaded() && panel->isVisible(); }, 15000));
    w->setSetlistInfoVisible(true);
    panel->onNextUpTick();
    EXPECT_FALSE(panel->isVisible());
    w->setSetlistInfoVisible(false);

    page.stop();
    w->controller().endShow();
    EXPECT_FALSE(QFile::exists(online + QStringLiteral("/next_up.tsv")));  // gone with the show
    if (w)
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    vemo::platform::setAppFolder(QString());
}

// A single 1280x720 screen under openbox with the list window at its place below the bar: the
// panel stands beside it, clear of its frame and of the QR badge. The queue is ordered by
// rotation: はなこ's second song waits behind the others' first ones, in the list window and on
// the panel.
class NextUpUnderWindowManager : public vemo::test::UnderWindowManager {};

TEST_F(NextUpUnderWindowManager, TheListWindowNeverCoversThePanel)
{
    frm_playing::forgetKeptPlace();
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 720));
    vemo::test::TempHome home;
    vemo::platform::setAppFolder(home.path());
    home.writeFixture(QStringLiteral("system/default.mp4"), QStringLiteral("media/ad1s.mp4"));
    home.write(QStringLiteral("system/setlist.txt"), QByteArray());
    home.write(QStringLiteral("system/show.ini"), "[show]\r\nnext_up=1\r\norder=rotation\r\n");
    vemo::analysis::AnalysisStore store;
    for (const Song& s : kSongs) {
        const QString relative = QStringLiteral("movies/01_J-POP/") + QString::fromUtf8(s.file);
        home.writeFixture(relative, QStringLiteral("media/clip1s.mp4"));
        vemo::analysis::Measurement m;
        m.outcome = vemo::analysis::Measurement::Outcome::Measured;
        m.loudness = -18;
        m.truePeak = -3;
        m.duration = s.seconds;
        store.put({*vemo::analysis::currentFileKey(home.path(), home.path(relative)), m});
    }
    ASSERT_TRUE(store.save(home.path()));

    vemo::webpage::WebPageProcess page(QStringLiteral(VEMO_PROGRAM), home.path());
    vemo::test::startLoopbackPage(page, home.path());
    ASSERT_TRUE(page.serving()) << page.output().toStdString();

    const QString online = home.path(QStringLiteral("web/vemo"));
    const QStringList settings = {"guest", "0", "0", "0", "0", online};  // the list window is shown
    RunOptions options;
    options.settingsEntry = [&settings](int n) { return settings.value(n); };
    options.pageBadge = vemo::test::pageBadgeOf(page);
    QPointer<frm_run> w = frm_run::open(options);
    w->controller().onActiveTick();
    EXPECT_TRUE(waitUntilLoaded(w->controller()));
    NextUpPanel* panel = w->nextUpPanel();
    ASSERT_NE(panel, nullptr);

    const struct {
        int number;
        const char* name;
    } reservations[] = {{100001, "たろう"}, {100002, "はなこ"}, {100003, "はなこ"}, {100004, "じろう"}, {100005, "さくら"}};
    for (const auto& r : reservations) {
        ASSERT_TRUE(vemo::test::waitFor([&] { return !QFile::exists(online + QStringLiteral("/add_song.tmp")); }, 15000));
        home.write(QStringLiteral("web/vemo/add_song.tmp"),
                   vemo::platform::encodeCp932(QStringLiteral("%1,\"%2\"\r\n").arg(r.number).arg(QString::fromUtf8(r.name))));
    }
    ASSERT_TRUE(vemo::test::waitFor([&] { return w->controller().playback().songLoaded(); }, 30000));
    ASSERT_TRUE(vemo::test::waitFor([&] {
        return !w->controller().playback().songLoaded() && panel->isVisible() && panel->lines().size() == 4 &&
               w->pageBadge()->isVisible() && w->playing()->isVisible();
    }, 20000));
    vemo::test::runFor(500);  // the window manager has framed the list window
    panel->onNextUpTick();
    const QStringList lines = panel->lines();
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("10-0002 紅蓮華\tはなこ\t"))) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).startsWith(QStringLiteral("10-0004 炎\tじろう\t"))) << lines.at(2).toStdString();
    EXPECT_TRUE(lines.at(3).startsWith(QStringLiteral("10-0005 アイドル\tさくら\t"))) << lines.at(3).toStdString();

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect listRect = w->playing()->frameGeometry();
    const QRect panelRect(panel->mapToGlobal(QPoint(0, 0)), panel->size());
    const QRect badgeRect(w->pageBadge()->mapToGlobal(QPoint(0, 0)), w->pageBadge()->size());
    EXPECT_LT(listRect.left(), screen.width() / 10) << "the list window is at its place below the bar";
    EXPECT_TRUE(screen.contains(panelRect));
    EXPECT_FALSE(panelRect.intersects(listRect));
    EXPECT_FALSE(panelRect.intersects(badgeRect));
    EXPECT_GT(panelRect.bottom(), screen.height() * 3 / 4);  // still at the bottom
    grabScreen(QStringLiteral("list-and-nextup-1280x720.png"));

    page.stop();
    w->controller().endShow();
    if (w)
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    vemo::platform::setAppFolder(QString());
}

TEST(NextUpPanelOnScreen, NextUpZeroTurnsItOff)
{
    vemo::test::TempHome home;
    vemo::platform::setAppFolder(home.path());
    home.writeFixture(QStringLiteral("system/default.mp4"), QStringLiteral("media/ad1s.mp4"));
    home.write(QStringLiteral("system/show.ini"), "[show]\r\nnext_up=0\r\n");
    home.mkdir(QStringLiteral("movies/01_A"));
    const QStringList settings = {"guest", "0", "0", "0", "1", home.path(QStringLiteral("web/vemo"))};
    RunOptions options;
    options.settingsEntry = [&settings](int n) { return settings.value(n); };
    QPointer<frm_run> w = frm_run::open(options);
    EXPECT_EQ(w->nextUpPanel(), nullptr);
    EXPECT_EQ(w->nextUpFeed(), nullptr);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    vemo::platform::setAppFolder(QString());
}
