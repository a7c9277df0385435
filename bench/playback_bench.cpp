// Playback cost of vemo's player against a bare libmpv render context: one clip played to its
// end, full screen on the real OpenGL surface, once through vemo's VideoSurface + MpvPlayer and
// once through the smallest QOpenGLWidget + mpv_render_context that shows it, each in a process
// of its own. Reported per run: dropped frames (frame-drop-count, frames the video output
// dropped, + decoder-frame-drop-count, frames the decoder dropped), the process's CPU time
// (user + system), the wall time and the decoder libmpv used (hwdec-current).
//
//   playback_bench CLIP [rounds]        runs bare, vemo, bare, vemo, ... (default 2 rounds) and
//                                       prints each run, the medians and the ratios
//   playback_bench --one vemo|bare CLIP one run, one result line (what the first form starts)
//
// Both use hardware decoding the same way (hwdec=auto-safe, VA-API interop through EGL); needs
// an X display (bench/run-playback starts Xvfb).
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <clocale>
#include <cstdio>
#include <mpv/client.h>
#include <mpv/render_gl.h>
#include <sys/resource.h>
#include <vector>

#include "platform/AppFolder.h"
#include "player/VideoSurface.h"

namespace {

constexpr int kTimeoutMs = 120000;

struct Result {
    long long dropped = -1;
    double cpuSeconds = 0;
    double wallSeconds = 0;
    QString hwdec;
};

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long long intProperty(mpv_handle* mpv, const char* name)
{
    int64_t value = 0;
    return mpv_get_property(mpv, name, MPV_FORMAT_INT64, &value) >= 0 ? value : 0;
}

QString stringProperty(mpv_handle* mpv, const char* name)
{
    char* value = mpv_get_property_string(mpv, name);
    const QString text = value ? QString::fromUtf8(value) : QStringLiteral("?");
    mpv_free(value);
    return text;
}

bool eofReached(mpv_handle* mpv)
{
    int flag = 0;
    return mpv_get_property(mpv, "eof-reached", MPV_FORMAT_FLAG, &flag) >= 0 && flag;
}

// The smallest widget that shows a libmpv picture: the same render parameters as vemo's surface.
class BareSurface : public QOpenGLWidget {
public:
    BareSurface()
    {
        mpv_ = mpv_create();
        for (auto [name, value] : {std::pair{"config", "no"}, {"terminal", "no"}, {"msg-level", "all=no"},
                                   {"vo", "libmpv"}, {"hwdec", "auto-safe"}, {"keep-open", "yes"},
                                   {"idle", "yes"}, {"audio-fallback-to-null", "yes"}, {"load-scripts", "no"},
                                   {"ytdl", "no"}, {"input-default-bindings", "no"}, {"osd-level", "0"}})
            mpv_set_option_string(mpv_, name, value);
        mpv_initialize(mpv_);
    }
    ~BareSurface() override
    {
        makeCurrent();
        if (render_)
            mpv_render_context_free(render_);
        doneCurrent();
        mpv_terminate_destroy(mpv_);
    }
    mpv_handle* handle() const { return mpv_; }
    bool ready() const { return render_ != nullptr; }

protected:
    void initializeGL() override
    {
        mpv_opengl_init_params gl{[](void*, const char* name) -> void* {
                                      auto* c = QOpenGLContext::currentContext();
                                      return c ? reinterpret_cast<void*>(c->getProcAddress(name)) : nullptr;
                                  },
                                  nullptr};
        std::vector<mpv_render_param> params = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl}};
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            params.push_back({MPV_RENDER_PARAM_X11_DISPLAY, x11->display()});
        params.push_back({MPV_RENDER_PARAM_INVALID, nullptr});
        if (mpv_render_context_create(&render_, mpv_, params.data()) < 0) {
            render_ = nullptr;
            return;
        }
        mpv_render_context_set_update_callback(
            render_, [](void* self) { QMetaObject::invokeMethod(static_cast<BareSurface*>(self), "update"); },
            this);
        connect(this, &QOpenGLWidget::frameSwapped, this, [this] { mpv_render_context_report_swap(render_); });
    }
    void paintGL() override
    {
        if (!render_)
            return;
        mpv_render_context_update(render_);
        mpv_opengl_fbo fbo{int(defaultFramebufferObject()), width(), height(), 0};
        int flip = 1;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(render_, params);
    }

private:
    mpv_handle* mpv_ = nullptr;
    mpv_render_context* render_ = nullptr;
};

// Lets events run until the condition holds or the time is out.
bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QRect screenRect() { return QGuiApplication::primaryScreen()->geometry(); }

int runOne(const QString& which, const QString& clip)
{
    Result r;
    const double cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    bool ended = false;
    if (which == QLatin1String("vemo")) {
        // vemo's own settings, as a fresh folder has them (hardware decoding on).
        QTemporaryDir home;
        home.setAutoRemove(true);
        QDir(home.path()).mkpath(QStringLiteral("system"));
        vemo::platform::setAppFolder(home.path());
        vemo::player::VideoSurface surface(QStringLiteral("-mode:max"));
        surface.setWindowFlags(Qt::FramelessWindowHint);
        surface.setGeometry(screenRect());
        surface.show();
        auto& player = surface.player();
        if (!runUntil([&] { return surface.hasRenderContext(); }, 10000)) {
            std::fprintf(stderr, "vemo: no render context\n");
            return 1;
        }
        player.setMediaFile(clip);
        player.play();
        runUntil([&] { return player.isOpen(); }, 10000);
        ended = runUntil([&] { return player.playState() == vemo::player::PlayState::Stopped; }, kTimeoutMs);
        r.dropped = intProperty(player.handle(), "frame-drop-count") +
                    intProperty(player.handle(), "decoder-frame-drop-count");
        r.hwdec = stringProperty(player.handle(), "hwdec-current");
    } else {
        BareSurface surface;
        surface.setWindowFlags(Qt::FramelessWindowHint);
        surface.setGeometry(screenRect());
        surface.show();
        if (!runUntil([&] { return surface.ready(); }, 10000)) {
            std::fprintf(stderr, "bare: no render context\n");
            return 1;
        }
        const QByteArray path = clip.toUtf8();
        const char* args[] = {"loadfile", path.constData(), nullptr};
        mpv_command(surface.handle(), args);
        // No wakeup callback: the loop looks at the property itself, as often as vemo's does.
        ended = runUntil(
            [&] {
                while (mpv_wait_event(surface.handle(), 0)->event_id != MPV_EVENT_NONE) {
                }
                return eofReached(surface.handle());
            },
            kTimeoutMs);
        r.dropped = intProperty(surface.handle(), "frame-drop-count") +
                    intProperty(surface.handle(), "decoder-frame-drop-count");
        r.hwdec = stringProperty(surface.handle(), "hwdec-current");
    }
    r.wallSeconds = double(wall.nsecsElapsed()) / 1e9;
    r.cpuSeconds = cpuSeconds() - cpuStart;
    if (!ended) {
        std::fprintf(stderr, "%s: the clip did not end within %d s\n", qPrintable(which), kTimeoutMs / 1000);
        return 1;
    }
    std::printf("%s %lld %.3f %.3f %s\n", qPrintable(which), r.dropped, r.cpuSeconds, r.wallSeconds,
                qPrintable(r.hwdec));
    return 0;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int compare(const QString& clip, int rounds)
{
    std::vector<double> cpu[2], dropped[2];
    std::printf("%-5s %8s %10s %10s  %s\n", "run", "dropped", "cpu s", "wall s", "decoder");
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < 2; ++i) {
            const QString which = i == 0 ? QStringLiteral("bare") : QStringLiteral("vemo");
            QProcess p;
            // The libraries' own chatter (audio devices, decoder probes) is shown only when a run fails.
            p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), which, clip});
            if (!p.waitForFinished(kTimeoutMs + 30000) || p.exitCode() != 0) {
                std::fprintf(stderr, "the %s run failed:\n%s\n", qPrintable(which),
                             p.readAllStandardError().constData());
                return 1;
            }
            const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u' ');
            if (f.size() < 5)
                return 1;
            dropped[i].push_back(f[1].toDouble());
            cpu[i].push_back(f[2].toDouble());
            std::printf("%-5s %8s %10s %10s  %s\n", qPrintable(f[0]), qPrintable(f[1]), qPrintable(f[2]),
                        qPrintable(f[3]), qPrintable(f[4]));
            std::fflush(stdout);
        }
    }
    const double cpuBare = median(cpu[0]), cpuVemo = median(cpu[1]);
    const double dropBare = median(dropped[0]), dropVemo = median(dropped[1]);
    std::printf("\nmedian of %d: bare %.0f dropped, %.3f s CPU; vemo %.0f dropped, %.3f s CPU\n", rounds, dropBare,
                cpuBare, dropVemo, cpuVemo);
    std::printf("CPU time ratio vemo/bare: %.3f (target <= 1.05)\n", cpuVemo / cpuBare);
    std::printf("dropped frames vemo - bare: %+.0f (target <= 0)\n", dropVemo - dropBare);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    vemo::player::VideoSurface::prepareApplication();
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 3 && args[0] == QLatin1String("--one"))
        return runOne(args[1], args[2]);
    if (args.size() == 1 || args.size() == 2)
        return compare(args[0], args.size() == 2 ? std::max(1, args[1].toInt()) : 2);
    std::fprintf(stderr, "usage: playback_bench CLIP [rounds] | --one vemo|bare CLIP\n");
    return 2;
}
