// How long the window's thread stalls while reservations are typed during a song: the show's files
// (pr_list.db, system/recovery.txt, the show log) go to its writer thread, and the window only
// hands over bytes. The baseline in the same run is the old way, the same writes waited for on the
// window's thread: each key handler ends by draining the writer, which keeps the window waiting
// for exactly the writes (and fsyncs) the synchronous writer made there. Rounds of both kinds are
// interleaved on the same disk.
//
// The stall is measured as the show window would feel it: a 1 ms timer notes the longest gap
// between two of its turns while 30 reservations are typed (one every 100 ms, Enter on six
// digits) with a song on air (the show sees it playing, its position counting; the recovery file's
// 3 s tick runs). Also printed: the longest key handler, and the gap with nothing typed at all.
//
//   write_stall_bench [folder]   (default: the current folder; the disk is the point)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/AppFolder.h"
#include "show/MarqueeBar.h"
#include "show/ShowAssembly.h"
#include "show/ShowController.h"
#include "show/ShowKeys.h"
#include "support/ShowStageFakes.h"

using namespace vemo;

namespace {

constexpr int kRounds = 5;          // interleaved rounds of each kind
constexpr int kReservations = 30;   // typed per round
constexpr int kTypingGapMs = 100;   // between two reservations

struct Round {
    double longestGapMs = 0;      // between two turns of the 1 ms timer
    double longestHandlerMs = 0;  // one reservation's key handling
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : (v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2);
}

// One round in the event loop: `typed` reservations, one every kTypingGapMs; waitForDisk: the
// handler waits for the writes it caused (the old synchronous writer).
Round runRound(show::ShowAssembly& assembly, int typed, bool waitForDisk)
{
    show::ShowController& show = assembly.show();
    Round r;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = clock.nsecsElapsed();
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    turn.setInterval(1);
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        r.longestGapMs = std::max(r.longestGapMs, double(now - lastTurn) / 1e6);
        lastTurn = now;
    });
    int done = 0;
    QTimer typing;
    typing.setTimerType(Qt::PreciseTimer);
    typing.setInterval(kTypingGapMs);
    QEventLoop loop;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        if (done == typed) {
            loop.quit();
            return;
        }
        QElapsedTimer handler;
        handler.start();
        const QString number = QString::number(100001 + done % 40);
        show.setInputText(number);
        assembly.keys().onKeyDown(show::keys::kEnter);
        if (waitForDisk)
            show.drainWrites();
        r.longestHandlerMs = std::max(r.longestHandlerMs, double(handler.nsecsElapsed()) / 1e6);
        ++done;
    });
    turn.start();
    typing.start();
    loop.exec();
    turn.stop();
    typing.stop();
    // The next round starts with the queue as it was: the song on air, nothing waiting.
    show.drainWrites();
    for (int slot = show.state().queue.count(); slot >= 1; --slot) {
        show.selectSlot(slot);
        show.Process_Song_Del();
    }
    show.drainWrites();
    QCoreApplication::processEvents();
    return r;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir home(base + QStringLiteral("/write-stall-bench-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "write_stall_bench: cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    QDir(home.path()).mkpath(QStringLiteral("movies/Rock"));
    QDir(home.path()).mkpath(QStringLiteral("system"));
    QDir(home.path()).mkpath(QStringLiteral("web/vemo"));
    for (int i = 0; i <= 40; ++i) {
        QFile f(home.path() + QStringLiteral("/movies/Rock/[%1]ロックの曲 その%2.mp4").arg(100000 + i).arg(i));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
    }
    QFile(home.path() + QStringLiteral("/system/default.mp4")).open(QIODevice::WriteOnly);
    platform::setAppFolder(home.path());

    QElapsedTimer playing;
    playing.start();
    show::test::FakePlayer player;
    player.recording = false;
    player.clock = [&playing] { return playing.elapsed(); };
    // The advertisement ends at once; the song lasts the whole run.
    player.duration = [](const QString& path) -> qint64 {
        return path.endsWith(QStringLiteral("default.mp4")) ? 1 : 3600 * 1000;
    };
    show::test::FakeBarSurface surface;
    surface.recording = false;
    show::MarqueeBar bar(&surface);
    show::ShowEnvironment env;
    env.settingsEntry = [](int n) { return n == 5 ? QStringLiteral("web/vemo") : QStringLiteral("0"); };
    show::ShowAssembly assembly(show::ShowWiring{.gomMain = player, .bar = bar, .environment = env});
    show::ShowController& show = assembly.show();
    show.onActiveTick();
    show.playback().startMonitor();
    if (!waitUntilLoaded(show, 60000)) {
        std::fprintf(stderr, "write_stall_bench: the show did not load\n");
        return 1;
    }
    // A song on air: reserved, its interval, then playing.
    show.setInputText(QStringLiteral("100000"));
    show.Process_Input();
    QElapsedTimer wait;
    wait.start();
    while (!(player.playState() == player::PlayState::Playing && show.state().queue.at(0).number == 100000)) {
        if (wait.elapsed() > 20000) {
            std::fprintf(stderr, "write_stall_bench: the song did not start\n");
            return 1;
        }
        show.playback().onCheckerTick();
        show.playback().onMarginTick();
        QCoreApplication::processEvents();
    }
    show.drainWrites();

    runRound(assembly, 5, false);  // warm-up
    std::vector<double> idleGaps, newGaps, oldGaps, newHandlers, oldHandlers;
    for (int r = 0; r < kRounds; ++r) {
        idleGaps.push_back(runRound(assembly, 0, false).longestGapMs);
        for (bool old : {true, false}) {
            const Round round = runRound(assembly, kReservations, old);
            (old ? oldGaps : newGaps).push_back(round.longestGapMs);
            (old ? oldHandlers : newHandlers).push_back(round.longestHandlerMs);
        }
    }
    show.endWithProgram();

    const auto most = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
    std::printf("folder: %s\n", qPrintable(home.path()));
    std::printf("%d rounds of %d reservations typed every %d ms, a song on air\n", kRounds, kReservations,
                kTypingGapMs);
    std::printf("nothing typed:          longest gap between event-loop turns: median %.2f ms, worst %.2f ms\n",
                median(idleGaps), most(idleGaps));
    std::printf("old, writes waited for: longest gap: median %.2f ms, worst %.2f ms; longest key handler: "
                "median %.2f ms, worst %.2f ms\n",
                median(oldGaps), most(oldGaps), median(oldHandlers), most(oldHandlers));
    std::printf("writer thread:          longest gap: median %.2f ms, worst %.2f ms; longest key handler: "
                "median %.2f ms, worst %.2f ms\n",
                median(newGaps), most(newGaps), median(newHandlers), most(newHandlers));
    std::printf("ratio longest gap, old / writer thread: %.1f (medians), %.1f (worst)\n",
                median(oldGaps) / median(newGaps), most(oldGaps) / most(newGaps));
    std::printf("ratio longest key handler, old / writer thread: %.1f (medians)\n",
                median(oldHandlers) / median(newHandlers));
    return 0;
}
