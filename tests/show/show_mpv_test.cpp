// The playback cycle with the real libmpv player (no picture, no sound) and the committed clips.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <fcntl.h>
#include <mpv/client.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

#include "ShowFakes.h"
#include "platform/FileOps.h"
#include "platform/TextCodec.h"
#include "player/MpvPlayer.h"
#include "show/NextUpFeed.h"

using vemo::test::waitFor;

using namespace vemo::show;
using namespace vemo::show::test;
using vemo::player::MpvPlayer;
using vemo::player::PlayState;

namespace {

QByteArray fixture(const char* name) { return vemo::test::fixtureBytes(QStringLiteral("media/") + QString::fromLatin1(name)); }

struct MpvRig {
    MpvRig()
    {
        vemo::platform::setAppFolder(home.path());
        home.writeFixture(QStringLiteral("system/default.mp4"), QStringLiteral("media/ad1s.mp4"));
        home.writeFixture(QStringLiteral("movies/10 Songs/song1.mp4"), QStringLiteral("media/clip1s.mp4"));
        home.writeFixture(QStringLiteral("movies/10 Songs/song2.mp4"), QStringLiteral("media/clip2s.mp4"));
        home.touch(QStringLiteral("movies/10 Songs/song1.mp4"), QDateTime::currentDateTime().addSecs(-120));
        home.touch(QStringLiteral("movies/10 Songs/song2.mp4"), QDateTime::currentDateTime().addSecs(-60));
        ShowEnvironment env;
        env.settingsEntry = [this](int n) {
            return n == 5 ? home.path(QStringLiteral("web/vemo")) : QStringLiteral("0");
        };
        bar = std::make_unique<MarqueeBar>(&surface);
        assembly = std::make_unique<ShowAssembly>(
            ShowWiring{.gomMain = player, .bar = *bar, .environment = env, .stage = &stage, .list = &list});
        show = &assembly->show();
        keys = &assembly->keys();
        surface.texts.clear();  // the bar's design text
    }
    QString path(const QString& relative) const { return home.path(relative); }

    vemo::test::TempHome home;
    MpvPlayer mpv;
    ForwardingPlayer player{mpv};
    FakeBarSurface surface;
    FakeList list;
    FakeStage stage;
    std::unique_ptr<MarqueeBar> bar;
    std::unique_ptr<ShowAssembly> assembly;
    ShowController* show = nullptr;  // the assembly's
    ShowKeys* keys = nullptr;        // the assembly's
};

TEST(CycleWithMpv, AdvertisementThenTwoSongsThenTheHeldAdvertisement)
{
    MpvRig rig;
    ASSERT_TRUE(rig.mpv.isReady()) << rig.mpv.errorText().toStdString();
    rig.show->open();
    ASSERT_TRUE(waitFor([&] { return rig.show->state().advertPath.size() && !rig.show->loading(); }, 5000));
    ASSERT_EQ(rig.bar->text(), QStringLiteral("べもあくてぃーぶ！"));
    rig.show->setInputText(QStringLiteral("100000"));
    rig.keys->onKeyDown(keys::kEnter);
    rig.show->setInputText(QStringLiteral("100001"));
    rig.keys->onKeyDown(keys::kEnter);
    ASSERT_EQ(rig.show->state().queue.count(), 2);

    // Runs in real time: 1 s advertisement, two 5 s intervals, 1 s and 2 s songs. The monitor
    // stops once the queue is empty and the advertisement is held again.
    const bool done = waitFor(
        [&] { return rig.player.mediaFiles.size() >= 6 && !rig.show->playback().monitorRunning(); }, 30000);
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
    EXPECT_EQ(rig.show->state().queue.count(), 0);
    EXPECT_FALSE(rig.show->playback().intervalRunning());
    rig.show->drainWrites();
    EXPECT_FALSE(rig.home.exists(QStringLiteral("web/vemo/pr_list.db")));
}

TEST(CycleWithMpv, AMissingSongFileIsReportedAndSkippedAfterItsInterval)
{
    MpvRig rig;
    ASSERT_TRUE(rig.mpv.isReady()) << rig.mpv.errorText().toStdString();
    rig.show->onActiveTick();
    EXPECT_TRUE(waitUntilLoaded(*rig.show));
    rig.mpv.stop();  // the advertisement is over
    // A song whose file went away after the scan.
    QFile::remove(rig.path(QStringLiteral("movies/10 Songs/song1.mp4")));
    rig.show->setInputText(QStringLiteral("100000"));
    rig.show->Process_Input();
    rig.show->setInputText(QStringLiteral("100001"));
    rig.show->Process_Input();

    rig.show->playback().onCheckerTick();
    rig.show->playback().onMarginTick();
    EXPECT_EQ(rig.bar->text(), QStringLiteral("再生 ＞ 10-0000 song1"));
    ASSERT_TRUE(waitFor([&] { return rig.mpv.loadFailed(); }, 5000));
    EXPECT_EQ(rig.player.playState(), PlayState::Stopped);
    // The player's report has come with it: the bar says so, and the entry has left slot 0.
    const QString failed = QStringLiteral("再生できません ＞ 10-0000 song1（ファイルがありません）");
    EXPECT_EQ(rig.bar->text(), failed);
    EXPECT_TRUE(rig.show->state().queue.isFree(0));

    // The interval goes on under the error.
    rig.show->playback().onCheckerTick();
    EXPECT_TRUE(rig.show->playback().intervalMark());
    EXPECT_EQ(rig.bar->text(), failed);
    rig.show->playback().onMarginTick();
    EXPECT_EQ(rig.player.mediaFile(), rig.path(QStringLiteral("movies/10 Songs/song2.mp4")));
    EXPECT_TRUE(waitFor([&] { return rig.player.playState() == PlayState::Playing; }, 5000));
    EXPECT_TRUE(waitFor([&] { return rig.mpv.position() > 0.2; }, 5000));
}

// Broken files on the show's own timers, in real time: a file of zero bytes, one of random bytes
// and one deleted after it was reserved, then a good one. Each failure is on the bar in red within
// a second of the attempt, its entry leaves slot 0, and the next song starts after the interval.
TEST(CycleWithMpv, BrokenFilesSaySoAtOnceAndTheNextSongFollowsAfterTheInterval)
{
    MpvRig rig;
    ASSERT_TRUE(rig.mpv.isReady()) << rig.mpv.errorText().toStdString();
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    QRandomGenerator random(25);
    random.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    const struct {
        const char* file;
        QByteArray bytes;
    } files[] = {{"a empty.mp4", QByteArray()}, {"b noise.mp4", noise}, {"c gone.mp4", fixture("clip1s.mp4")}};
    for (int i = 0; i < 3; ++i) {
        const QString relative = QStringLiteral("movies/10 Songs/") + QString::fromLatin1(files[i].file);
        rig.home.write(relative, files[i].bytes);
        rig.home.touch(relative, old.addSecs(i));  // numbered before song1 and song2
    }

    // When each file was given to the player and when each bar text came, in ms.
    QElapsedTimer clock;
    clock.start();
    QList<QPair<QString, qint64>> given;
    QList<QPair<QString, qint64>> shown;
    rig.surface.onText = [&](const QString& text) { shown.append({text, clock.elapsed()}); };
    rig.player.onMediaFile = [&](const QString& path) { given.append({path, clock.elapsed()}); };

    rig.show->open();
    ASSERT_TRUE(waitFor([&] { return !rig.show->state().advertPath.isEmpty() && !rig.show->loading(); }, 5000));
    for (const char* number : {"100000", "100001", "100002", "100003"}) {
        rig.show->setInputText(QString::fromLatin1(number));
        rig.keys->onKeyDown(keys::kEnter);
    }
    ASSERT_EQ(rig.show->state().queue.count(), 4);
    QFile::remove(rig.path(QStringLiteral("movies/10 Songs/c gone.mp4")));

    const QString good = rig.path(QStringLiteral("movies/10 Songs/song1.mp4"));
    ASSERT_TRUE(waitFor([&] { return rig.mpv.mediaFile() == good && rig.mpv.position() > 0.1; }, 40000))
        << rig.surface.texts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(rig.show->state().queue.at(0).number, 100003);

    const struct {
        const char* file;
        QString text;
    } expected[] = {
        {"a empty.mp4", QStringLiteral("再生できません ＞ 10-0000 a empty（ファイルが空です）")},
        {"b noise.mp4", QStringLiteral("再生できません ＞ 10-0001 b noise（動画ファイルではありません）")},
        {"c gone.mp4", QStringLiteral("再生できません ＞ 10-0002 c gone（ファイルがありません）")},
    };
    const QString next[] = {rig.path(QStringLiteral("movies/10 Songs/b noise.mp4")),
                            rig.path(QStringLiteral("movies/10 Songs/c gone.mp4")), good};
    auto timeOf = [](const QList<QPair<QString, qint64>>& list, const QString& what) {
        for (const auto& [text, ms] : list)
            if (text == what)
                return ms;
        return qint64(-1);
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i].file);
        const qint64 attempt = timeOf(given, rig.path(QStringLiteral("movies/10 Songs/") + QString::fromLatin1(files[i].file)));
        const qint64 told = timeOf(shown, expected[i].text);
        const qint64 nextStart = timeOf(given, next[i]);
        ASSERT_GE(attempt, 0);
        ASSERT_GE(told, 0) << rig.surface.texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_LT(told - attempt, 1000);
        // The usual interval: 5 s from the monitor's tick after the failure (up to 0.5 s later).
        EXPECT_GE(nextStart - told, 4900);
        EXPECT_LT(nextStart - told, 5000 + 500 + 1500);
    }
    // The announcements of the songs that failed never hid their errors.
    EXPECT_EQ(rig.surface.texts.filter(QStringLiteral("５秒後に再生します...10-0001")).size(), 0);
    EXPECT_EQ(rig.surface.texts.filter(QStringLiteral("５秒後に再生します...10-0000")).size(), 1);
    EXPECT_TRUE(rig.home.read(QStringLiteral("web/vemo/pr_list.db")).startsWith("100003/song1/"));

    // The log counts as played only the song the player began: the three that failed are listed
    // apart, and never as played.
    ASSERT_TRUE(waitFor([&] { return rig.home.read(QStringLiteral("system/show_log.txt")).contains("\tstart\t100003\t"); },
                        3000));
    const QByteArray log = rig.home.read(QStringLiteral("system/show_log.txt"));
    for (const char* number : {"100000", "100001", "100002"}) {
        EXPECT_FALSE(log.contains(QByteArray("\tstart\t") + number)) << log.constData();
        EXPECT_TRUE(log.contains(QByteArray("\tfail\t") + number)) << log.constData();
    }
    QString out, err;
    QTextStream o(&out), e(&err);
    ASSERT_EQ(runHistoryCommand({}, rig.home.path(), o, e), 0) << err.toStdString();
    EXPECT_TRUE(out.startsWith(QStringLiteral("よく再生された曲\n   1回  10-0003 song1\n\n再生できなかった曲\n")))
        << out.toStdString();
    EXPECT_EQ(out.count(QStringLiteral("回  ")), 4) << out.toStdString();
}

// The colour in the middle of the frame libmpv shows now, as "r g b" (its screenshot of the video).
QString frameColour(MpvPlayer& mpv)
{
    const char* args[] = {"screenshot-raw", "video", nullptr};
    mpv_node result{};
    if (mpv_command_ret(mpv.handle(), args, &result) < 0)
        return QStringLiteral("no frame");
    QString colour = QStringLiteral("no frame");
    if (result.format == MPV_FORMAT_NODE_MAP) {
        qint64 w = 0, h = 0, stride = 0;
        const mpv_byte_array* data = nullptr;
        for (int i = 0; i < result.u.list->num; ++i) {
            const QByteArray key(result.u.list->keys[i]);
            const mpv_node& v = result.u.list->values[i];
            if (key == "w") w = v.u.int64;
            else if (key == "h") h = v.u.int64;
            else if (key == "stride") stride = v.u.int64;
            else if (key == "data" && v.format == MPV_FORMAT_BYTE_ARRAY) data = v.u.ba;
        }
        if (data && w > 0 && h > 0 && size_t(stride * h) <= data->size) {
            // bgr0, 4 bytes a pixel
            const auto* p = static_cast<const unsigned char*>(data->data) + (h / 2) * stride + (w / 2) * 4;
            colour = QStringLiteral("%1 %2 %3").arg(p[2] > 200 ? 255 : p[2] < 50 ? 0 : p[2])
                         .arg(p[1] > 200 ? 255 : p[1] < 50 ? 0 : p[1])
                         .arg(p[0] > 200 ? 255 : p[0] < 50 ? 0 : p[0]);
        }
    }
    mpv_free_node_contents(&result);
    return colour;
}

// ロック魂.mp4 twice in one folder, in UTF-8 bytes (a red clip) and in CP932 bytes (a blue one):
// the scan gives them two numbers, and each number plays its own clip.
TEST(CycleWithMpv, TwoNamesThatShowAlikePlayTheirOwnClips)
{
    MpvRig rig;
    ASSERT_TRUE(rig.mpv.isReady()) << rig.mpv.errorText().toStdString();
    rig.home.mkdir(QStringLiteral("movies/11 Rock"));
    const QByteArray folder = QFile::encodeName(rig.path(QStringLiteral("movies/11 Rock"))) + '/';
    const QByteArray red = QStringLiteral("ロック魂.mp4").toUtf8();
    const QByteArray blue = vemo::platform::encodeCp932(QStringLiteral("ロック魂.mp4"));
    const qint64 base = QDateTime::currentSecsSinceEpoch() - 600;
    for (const auto& [name, clip, age] : {std::tuple{red, "red.mp4", 0}, std::tuple{blue, "blue.mp4", 1}}) {
        const QByteArray bytes = fixture(clip);
        const QByteArray path = folder + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
        const struct timespec times[2] = {{base + age, 0}, {base + age, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    }
    rig.show->onActiveTick();
    EXPECT_TRUE(waitUntilLoaded(*rig.show));
    rig.mpv.stop();  // the advertisement is over
    ASSERT_EQ(rig.show->state().catalogue.title(110000), QStringLiteral("ロック魂"));
    ASSERT_EQ(rig.show->state().catalogue.title(110001), QStringLiteral("ロック魂"));

    QStringList colours;
    for (const char* number : {"110000", "110001", "110000"}) {
        rig.show->setInputText(QString::fromLatin1(number));
        rig.show->Process_Input();
        rig.mpv.stop();  // the song before is over
        rig.show->playback().onCheckerTick();
        rig.show->playback().onMarginTick();
        EXPECT_TRUE(waitFor([&] { return rig.mpv.isOpen() && rig.mpv.position() > 0.3; }, 5000)) << number;
        colours << frameColour(rig.mpv);
    }
    EXPECT_EQ(colours, (QStringList{QStringLiteral("255 0 0"), QStringLiteral("0 0 255"), QStringLiteral("255 0 0")}));
    ::unlink((folder + blue).constData());
}

}  // namespace

// A song file cut in half, its header still stating the whole length (12 s), plays its first part
// and ends by itself: the log says it ended early, with where and of what length, and so does the
// bar in yellow.
TEST(CycleWithMpv, ASongCutShortIsLoggedAsEndedEarlyAndToldInYellow)
{
    MpvRig rig;
    ASSERT_TRUE(rig.mpv.isReady()) << rig.mpv.errorText().toStdString();
    rig.home.writeFixture(QStringLiteral("movies/10 Songs/song3.mp4"), QStringLiteral("media/cut12s.mp4"));
    rig.show->onActiveTick();
    EXPECT_TRUE(waitUntilLoaded(*rig.show));
    rig.mpv.stop();  // the advertisement is over
    rig.show->setInputText(QStringLiteral("100002"));
    rig.show->Process_Input();
    rig.show->playback().onCheckerTick();
    rig.show->playback().onMarginTick();
    ASSERT_EQ(rig.bar->text(), QStringLiteral("再生 ＞ 10-0002 song3"));
    ASSERT_TRUE(waitFor([&] { return rig.mpv.position() > 0.5; }, 5000));
    rig.show->playback().onCheckerTick();
    ASSERT_TRUE(waitFor([&] { return rig.player.playState() == PlayState::Stopped; }, 15000));
    rig.show->playback().onCheckerTick();
    rig.show->drainWrites();

    const QList<QByteArray> lines = rig.home.read(QStringLiteral("system/show_log.txt")).split('\n');
    ASSERT_GE(lines.size(), 3);
    const QList<QByteArray> early = lines.at(lines.size() - 2).split('\t');  // the last line ends in '\n'
    ASSERT_EQ(early.size(), 6) << lines.at(lines.size() - 2).toStdString();
    EXPECT_EQ(early.at(1), "early-end");
    EXPECT_EQ(early.at(2), "100002");
    const QString reason = QString::fromUtf8(early.at(5));
    EXPECT_TRUE(reason.startsWith(QStringLiteral("途中で終了 0:0"))) << reason.toStdString();
    EXPECT_TRUE(reason.endsWith(QStringLiteral(" / 0:12"))) << reason.toStdString();
    EXPECT_FALSE(rig.home.read(QStringLiteral("system/show_log.txt")).contains("\tfinish\t100002\t"));
    EXPECT_EQ(rig.bar->text(), QStringLiteral("途中で終了しました ＞ 10-0002 song3（") + reason.mid(6) + u'）');
    EXPECT_EQ(rig.surface.colour, colours::kYellow);
}

// While a song without a measurement plays, the next song's time counts the song's length as the
// player reads it; the song after it, with no length known either, has no time.
TEST(CycleWithMpv, TheNextUpTimesCountAnUnmeasuredSongByThePlayersLength)
{
    MpvRig rig;
    ASSERT_TRUE(rig.mpv.isReady()) << rig.mpv.errorText().toStdString();
    NextUpFeed feed(*rig.show, rig.player, [&rig] { return rig.mpv.position(); }, rig.home.path());
    rig.show->open();
    ASSERT_TRUE(waitFor([&] { return rig.show->state().advertPath.size() && !rig.show->loading(); }, 5000));
    for (const char* number : {"100001", "100000", "100001"}) {
        rig.show->setInputText(QString::fromLatin1(number));
        rig.keys->onKeyDown(keys::kEnter);
    }
    // The 2 s clip is on air (no analysis file at all): its length comes from the player.
    ASSERT_TRUE(waitFor([&] { return rig.show->playback().songLoaded() && rig.mpv.statedLength() > 0; }, 15000));
    const CycleNow now = feed.cycleNow();
    ASSERT_TRUE(now.playingLeft.has_value());
    EXPECT_FALSE(now.playingUnknown);
    EXPECT_GT(*now.playingLeft, 0.0);
    EXPECT_LE(*now.playingLeft, 2.1);
    const std::vector<WaitEstimate> waits = feed.waits();
    ASSERT_EQ(waits.size(), 2u);
    ASSERT_TRUE(waits[0].startsIn.has_value());
    EXPECT_NEAR(*waits[0].startsIn, *now.playingLeft + kNoticeSeconds + kIntervalSeconds, 0.3);
    EXPECT_GT(*waits[0].startsIn, kNoticeSeconds + kIntervalSeconds);  // not "soon" as if nothing played
    EXPECT_FALSE(waits[1].startsIn.has_value());  // after a song nobody has measured
    rig.show->endShow();
}

