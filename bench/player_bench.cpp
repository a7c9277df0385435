// What the player adds on top of libmpv: the time from MediaFile + Play to the first decoded
// frame, and from Stop to stopped, each the median of 20 runs, next to a bare libmpv handle
// doing the same in the same run.
//
//   player_bench [clip]      (default: the committed 1-second clip)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <mpv/client.h>
#include <utility>
#include <vector>

#include "player/MpvPlayer.h"

using vemo::player::MpvPlayer;
using vemo::player::PlayState;

namespace {

constexpr int kRuns = 20;
constexpr int kWarmUp = 2;
constexpr int kTimeoutMs = 5000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double msSince(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

// A bare handle with the player's options, waiting on mpv_wait_event directly.
class BareMpv {
public:
    BareMpv()
    {
        handle_ = mpv_create();
        const std::pair<const char*, const char*> options[] = {
            {"config", "no"},      {"terminal", "no"},          {"msg-level", "all=no"},
            {"idle", "yes"},       {"keep-open", "yes"},        {"audio-fallback-to-null", "yes"},
            {"ytdl", "no"},        {"load-scripts", "no"},      {"input-default-bindings", "no"},
            {"osd-level", "0"},    {"audio-display", "no"},     {"sub-auto", "no"},
            {"audio-file-auto", "no"}, {"vo", "null"},          {"ao", "null"}};
        for (auto [name, value] : options)
            mpv_set_option_string(handle_, name, value);
        mpv_initialize(handle_);
    }
    ~BareMpv() { mpv_terminate_destroy(handle_); }

    bool waitRestart()
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kTimeoutMs) {
            mpv_event* event = mpv_wait_event(handle_, 1.0);
            if (event->event_id == MPV_EVENT_PLAYBACK_RESTART)
                return true;
            if (event->event_id == MPV_EVENT_END_FILE &&
                static_cast<mpv_event_end_file*>(event->data)->reason == MPV_END_FILE_REASON_ERROR)
                return false;
        }
        return false;
    }
    // Play the file: loadfile, until the first frame is decoded.
    double open(const QByteArray& path)
    {
        QElapsedTimer clock;
        clock.start();
        int no = 0;
        mpv_set_property(handle_, "pause", MPV_FORMAT_FLAG, &no);
        const char* args[] = {"loadfile", path.constData(), "replace", nullptr};
        mpv_command(handle_, args);
        return waitRestart() ? msSince(clock) : -1;
    }
    // Pause and back to the start, the first frame decoded again; it stays paused there.
    double rewind()
    {
        QElapsedTimer clock;
        clock.start();
        int yes = 1;
        mpv_set_property(handle_, "pause", MPV_FORMAT_FLAG, &yes);
        const char* args[] = {"seek", "0", "absolute+exact", nullptr};
        mpv_command(handle_, args);
        return waitRestart() ? msSince(clock) : -1;
    }

private:
    mpv_handle* handle_ = nullptr;
};

// Runs the event loop until the player reports a frame ready (or the time is up).
bool waitFrame(MpvPlayer& player)
{
    QEventLoop loop;
    bool ready = false;
    auto connection = QObject::connect(&player, &MpvPlayer::frameReady, &loop, [&] {
        ready = true;
        loop.quit();
    });
    QTimer::singleShot(kTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(connection);
    return ready;
}

void letItPlay(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QString clip = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral(VEMO_BENCH_FIXTURES "/media/clip1s.mp4");
    const QByteArray clipPath = clip.toUtf8();

    BareMpv bare;
    MpvPlayer player;
    if (!player.isReady()) {
        std::fprintf(stderr, "libmpv: %s\n", qPrintable(player.errorText()));
        return 1;
    }

    std::vector<double> bareOpen, playerOpen, stopState, bareRewind, playerRewind;
    // Each run measures the bare handle, then the player, the same way: open and play to the
    // first frame, play 100 ms, go back to the start. The one not measured stands paused.
    for (int run = 0; run < kRuns + kWarmUp; ++run) {
        const double b = bare.open(clipPath);
        letItPlay(100);
        const double br = bare.rewind();

        QElapsedTimer clock;
        clock.start();
        player.setMediaFile(clip);
        player.play();
        const bool opened = waitFrame(player);
        const double p = msSince(clock);
        letItPlay(100);
        clock.restart();
        player.stop();
        const bool stopped = player.playState() == PlayState::Stopped;
        const double s = msSince(clock);
        const bool rewound = waitFrame(player);
        const double pr = msSince(clock);

        if (b < 0 || !opened || !stopped || br < 0 || !rewound) {
            std::fprintf(stderr, "run %d failed (bare open %s, player open %s, stopped %s, rewinds %s/%s)\n", run,
                         b < 0 ? "no" : "yes", opened ? "yes" : "no", stopped ? "yes" : "no", br < 0 ? "no" : "yes",
                         rewound ? "yes" : "no");
            return 1;
        }
        if (run < kWarmUp)
            continue;
        bareOpen.push_back(b);
        playerOpen.push_back(p);
        stopState.push_back(s);
        bareRewind.push_back(br);
        playerRewind.push_back(pr);
    }

    const double bo = median(bareOpen), po = median(playerOpen);
    const double br = median(bareRewind), pr = median(playerRewind), st = median(stopState);
    std::printf("clip: %s, median of %d runs\n", clipPath.constData(), kRuns);
    std::printf("MediaFile+Play -> first frame: player %.2f ms, bare libmpv %.2f ms, added %+.2f ms, ratio %.2f\n",
                po, bo, po - bo, po / bo);
    std::printf("Stop -> stopped:               player %.3f ms\n", st);
    std::printf("Stop -> first frame again:     player %.2f ms, bare libmpv %.2f ms, added %+.2f ms, ratio %.2f\n",
                pr, br, pr - br, pr / br);
    const bool ok = po - bo <= 10.0 && pr - br <= 10.0;
    std::printf("target (no more than 10 ms added): %s\n", ok ? "met" : "MISSED");
    return ok ? 0 : 2;
}
