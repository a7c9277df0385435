// What flushing costs on the snapshot path: reservations typed as fast as the operator can, each
// one rewriting pr_list.db (Process_List), once with the atomic writes flushing the file and its
// folder to the disk (what the program does) and once without (the baseline), in the same run on
// the same disk, interleaved. Prints the median time per reservation of each, the slowest single
// reservation with flushing, and the ratio.
//
//   snapshot_bench [folder]     (default: a temporary folder beside the current directory, so
//                                the figures are those of the disk the program runs from)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "show/MarqueeBar.h"
#include "show/ShowAssembly.h"
#include "show/ShowController.h"
#include "support/ShowStageFakes.h"

using namespace vemo;

namespace {

constexpr int kRounds = 9;          // interleaved rounds of each kind
constexpr int kReservations = 99;   // a full queue per round

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One round: a full queue typed in, number by number. Returns the time of each reservation in ms.
std::vector<double> round(show::ShowAssembly& assembly)
{
    show::ShowController& show = assembly.show();
    assembly.setUpState().queue.clear();
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < kReservations; ++i) {
        clock.start();
        show.setInputText(QString::number(100000 + i));
        show.Process_Input();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QTemporaryDir home(base + QStringLiteral("/snapshot-bench-XXXXXX"));
    if (!home.isValid()) {
        std::fprintf(stderr, "snapshot_bench: cannot make a folder in %s\n", qPrintable(base));
        return 1;
    }
    platform::setAppFolder(home.path());
    // Nothing plays: the reservations are typed with the show not yet opened.
    show::test::FakePlayer player;
    show::test::FakeBarSurface surface;
    player.recording = false;
    surface.recording = false;
    show::MarqueeBar bar(&surface);
    show::ShowEnvironment env;
    env.settingsEntry = [](int n) { return n == 5 ? QStringLiteral("web/vemo") : QStringLiteral("0"); };
    show::ShowAssembly assembly(show::ShowWiring{.gomMain = player, .bar = bar, .environment = env});
    assembly.setUpState().onlineFolder = home.path() + QStringLiteral("/web/vemo");
    for (int i = 0; i < kReservations; ++i)
        assembly.setUpState().catalogue.store(100000 + i, QStringLiteral("ロックの曲 その%1").arg(i), QStringLiteral("タグ"),
                                     QStringLiteral("注釈"), QStringLiteral("ロックの曲 その%1.mp4").arg(i));
    assembly.setUpState().pendingReserver.clear();

    std::vector<double> synced, unsynced, syncedRounds, unsyncedRounds;
    round(assembly);  // warm-up
    for (int r = 0; r < kRounds; ++r) {
        for (bool sync : {true, false}) {
            platform::setWritesSynced(sync);
            const std::vector<double> times = round(assembly);
            double total = 0;
            for (double t : times)
                total += t;
            (sync ? synced : unsynced).insert((sync ? synced : unsynced).end(), times.begin(), times.end());
            (sync ? syncedRounds : unsyncedRounds).push_back(total);
        }
    }
    platform::setWritesSynced(true);

    const double perSynced = median(syncedRounds) / kReservations;
    const double perUnsynced = median(unsyncedRounds) / kReservations;
    std::printf("folder: %s\n", qPrintable(home.path()));
    std::printf("reservations: %d rounds of %d, each rewriting pr_list.db\n", kRounds, kReservations);
    std::printf("baseline, writes not flushed: median %.3f ms per reservation (median single %.3f ms)\n",
                perUnsynced, median(unsynced));
    std::printf("program, file and folder flushed: median %.3f ms per reservation (median single %.3f ms, "
                "slowest %.3f ms)\n",
                perSynced, median(synced), *std::max_element(synced.begin(), synced.end()));
    std::printf("ratio flushed / not flushed: %.2f\n", perSynced / perUnsynced);
    return 0;
}
