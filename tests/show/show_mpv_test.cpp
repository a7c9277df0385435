// The playback cycle with the real libmpv player (no picture, no sound) and the committed clips.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include "ShowFakes.h"
#include "player/MpvPlayer.h"

using vemo::test::waitFor;

using namespace vemo::show;
using namespace vemo::show::test;
using vemo::player::MpvPlayer;
using vemo::player::PlayState;

namespace {

// Forwards to the real player and remembers every MediaFile it was given.
class RecordingPlayer : public vemo::player::VideoPlayer {
public:
    explicit RecordingPlayer(MpvPlayer& real) : real_(real) {}
    void setMediaFile(const QString& path) override
    {
        mediaFiles << path;
        real_.setMediaFile(path);
    }
    QString mediaFile() const override { return real_.mediaFile(); }
    void play() override { real_.play(); }
    void stop() override { real_.stop(); }
    void pause() override { real_.pause(); }
    PlayState playState() const override { return real_.playState(); }
    int volume() const override { return real_.volume(); }
    void setVolume(double value) override { real_.setVolume(value); }
    bool isVisible() const override { return real_.isVisible(); }
    void setVisible(bool visible) override { real_.setVisible(visible); }

    QStringList mediaFiles;

private:
    MpvPlayer& real_;
};

QByteArray fixture(const char* name)
{
    QFile f(vemo::test::fixturePath(QStringLiteral("media/") + QString::fromLatin1(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct MpvRig {
    MpvRig()
    {
        vemo::platform::setAppFolder(home.path());
        home.write(QStringLiteral("system/default.mp4"), fixture("ad1s.mp4"));
        home.write(QStringLiteral("movies/10 Songs/song1.mp4"), fixture("clip1s.mp4"));
        home.write(QStringLiteral("movies/10 Songs/song2.mp4"), fixture("clip2s.mp4"));
        home.touch(QStringLiteral("movies/10 Songs/song1.mp4"), QDateTime::currentDateTime().addSecs(-120));
        home.touch(QStringLiteral("movies/10 Songs/song2.mp4"), QDateTime::currentDateTime().addSecs(-60));
        ShowEnvironment env;
        env.settingsEntry = [this](int n) {
            return n == 5 ? home.path(QStringLiteral("web/vemo")) : QStringLiteral("0");
        };
        bar = std::make_unique<MarqueeBar>(&surface);
        show = std::make_unique<ShowController>(player, *bar, env);
        show->setStage(&stage);
        show->setListWindow(&list);
        surface.texts.clear();  // the bar's design text
    }
    QString path(const QString& relative) const { return home.path(relative); }

    vemo::test::TempHome home;
    MpvPlayer mpv;
    RecordingPlayer player{mpv};
    FakeBarSurface surface;
    FakeList list;
    FakeStage stage;
    std::unique_ptr<MarqueeBar> bar;
    std::unique_ptr<ShowController> show;
};

TEST(CycleWithMpv, AdvertisementThenTwoSongsThenTheHeldAdvertisement)
{
    MpvRig rig;
    ASSERT_TRUE(rig.mpv.isReady()) << rig.mpv.errorText().toStdString();
    rig.show->open();
    ASSERT_TRUE(waitFor([&] { return rig.show->state().advertPath.size() && !rig.show->loading(); }, 5000));
    ASSERT_EQ(rig.bar->text(), QStringLiteral("べもあくてぃーぶ！"));
    rig.show->setInputText(QStringLiteral("100000"));
    rig.show->onKeyDown(keys::kEnter);
    rig.show->setInputText(QStringLiteral("100001"));
    rig.show->onKeyDown(keys::kEnter);
    ASSERT_EQ(rig.show->state().reservationCount, 2);

    // Runs in real time: 1 s advertisement, two 5 s intervals, 1 s and 2 s songs. The monitor
    // stops once the queue is empty and the advertisement is held again.
    const bool done = waitFor(
        [&] { return rig.player.mediaFiles.size() >= 6 && !rig.show->tmr_checker.isActive(); }, 30000);
    ASSERT_TRUE(done) << rig.surface.texts.join(QStringLiteral(" | ")).toStdString();

    const QString advert = rig.path(QStringLiteral("system/default.mp4"));
    EXPECT_EQ(rig.player.mediaFiles,
              (QStringList{advert, advert, rig.path(QStringLiteral("movies/10 Songs/song1.mp4")), advert,
                           rig.path(QStringLiteral("movies/10 Songs/song2.mp4")), advert}));
    QStringList texts = rig.surface.texts;
    texts.removeIf([](const QString& t) { return t.startsWith(QStringLiteral("Now Loading")) || t.startsWith(u'入'); });
    // Whether the bar had already hidden itself when the song ended depends on how long the
    // machine took to open the song: if it had, the empty queue is announced and slot 0 cleared.
    if (!texts.isEmpty() && texts.last() == QStringLiteral("予約がありません")) {
        texts.removeLast();
        EXPECT_EQ(rig.show->state().queue.at(0).number, 0);
    } else {
        EXPECT_EQ(rig.show->state().queue.at(0).number, 100001);
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("べもあくてぃーぶ！"), QStringLiteral("受付(01) ＞ 10-0000 song1"),
                                  QStringLiteral("受付(02) ＞ 10-0001 song2"),
                                  QStringLiteral("５秒後に再生します...10-0000 song1"), QStringLiteral("再生 ＞ 10-0000 song1"),
                                  QStringLiteral("５秒後に再生します...10-0001 song2"),
                                  QStringLiteral("再生 ＞ 10-0001 song2")}));
    EXPECT_EQ(rig.player.mediaFile(), advert);
    EXPECT_EQ(rig.player.playState(), PlayState::Stopped);
    EXPECT_EQ(rig.show->state().reservationCount, 0);
    EXPECT_FALSE(rig.show->tmr_margin.isActive());
    EXPECT_FALSE(rig.home.exists(QStringLiteral("web/vemo/pr_list.db")));
}

TEST(CycleWithMpv, MissingSongFileIsSkippedAfterItsInterval)
{
    MpvRig rig;
    ASSERT_TRUE(rig.mpv.isReady()) << rig.mpv.errorText().toStdString();
    rig.show->onActiveTick();
    rig.mpv.stop();  // the advertisement is over
    // A song whose file went away after the scan.
    QFile::remove(rig.path(QStringLiteral("movies/10 Songs/song1.mp4")));
    rig.show->setInputText(QStringLiteral("100000"));
    rig.show->Process_Input();
    rig.show->setInputText(QStringLiteral("100001"));
    rig.show->Process_Input();

    rig.show->onCheckerTick();
    rig.show->onMarginTick();
    EXPECT_EQ(rig.bar->text(), QStringLiteral("再生 ＞ 10-0000 song1"));
    ASSERT_TRUE(waitFor([&] { return rig.mpv.loadFailed(); }, 5000));
    EXPECT_EQ(rig.player.playState(), PlayState::Stopped);

    rig.show->onCheckerTick();
    EXPECT_EQ(rig.bar->text(), QStringLiteral("５秒後に再生します...10-0001 song2"));
    rig.show->onMarginTick();
    EXPECT_EQ(rig.player.mediaFile(), rig.path(QStringLiteral("movies/10 Songs/song2.mp4")));
    EXPECT_TRUE(waitFor([&] { return rig.player.playState() == PlayState::Playing; }, 5000));
    EXPECT_TRUE(waitFor([&] { return rig.mpv.position() > 0.2; }, 5000));
}

}  // namespace
