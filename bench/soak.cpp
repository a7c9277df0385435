// The real-player soak: reservations of one-second clips (some missing, some of garbage bytes)
// played through the real libmpv by the show's own playback cycle on its real timers, the way a
// show runs for hours. Prints the songs played and skipped, the longest gap between the end of a
// song and the start of the next entry (goal: the 5 s interval plus at most 0.6 s), and the
// growth of the process's memory from the 10th to the last song (goal: under 5 MB).
//
//   soak [--default-arenas] [--songs 100] [--fixtures DIR]
//
// Every 20th song from the 8th on is garbage bytes, every 20th from the 14th on is missing (its
// file is deleted after the library was scanned). Exits 1 when the run itself fails (no player,
// songs unaccounted for, no end within the time limit); the goals are printed, not asserted.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/AppFolder.h"
#include "platform/Memory.h"
#include "player/MpvPlayer.h"
#include "show/MarqueeBar.h"
#include "show/ShowAssembly.h"
#include "show/ShowController.h"
#include "support/ShowStageFakes.h"

using namespace vemo;

namespace {

constexpr double kGapGoalSeconds = 5.6;
constexpr double kMemoryGoalMb = 5.0;

qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// What happened to one song entry.
struct Entry {
    QString path;
    qint64 playCalled = -1;  // the cycle's Play on the song, ms since the start
    qint64 playing = -1;     // the player first read Playing
    qint64 ended = -1;       // the player read Stopped again after playing (the end of the clip)
    qint64 rssKb = -1;       // resident memory when the song was started
};

// gom_main as the show sees it: the real player, with the moments the bench measures noted.
class MeasuredPlayer : public show::test::ForwardingPlayer {
public:
    MeasuredPlayer(player::MpvPlayer& mpv, QElapsedTimer& clock) : ForwardingPlayer(mpv), mpv_(mpv), clock_(clock)
    {
        QObject::connect(&mpv_, &player::MpvPlayer::stateChanged, [this] { observe(); });
        onMediaFile = [this](const QString& path) {
            current_ = path.contains(QStringLiteral("/movies/")) ? int(entries.size()) : -1;
            if (current_ >= 0)
                entries.push_back(Entry{path});
        };
        onPlay = [this] {
            if (current_ >= 0 && entries[size_t(current_)].playCalled < 0) {
                entries[size_t(current_)].playCalled = clock_.elapsed();
                entries[size_t(current_)].rssKb = residentKb();
            }
            observe();
        };
    }

    std::vector<Entry> entries;

    // Notes the moments of the current song from the player's state (on every state change, and
    // from the bench's own 50 ms timer).
    void observe()
    {
        if (current_ < 0)
            return;
        Entry& e = entries[size_t(current_)];
        const player::PlayState state = mpv_.playState();
        // A file that fails to open reads Playing until libmpv gives up on it: only an open file
        // counts as playing.
        if (state == player::PlayState::Playing && e.playing < 0 && mpv_.isOpen() && !mpv_.loadFailed())
            e.playing = clock_.elapsed();
        else if (state == player::PlayState::Stopped && e.playing >= 0 && e.ended < 0)
            e.ended = clock_.elapsed();
    }

private:
    player::MpvPlayer& mpv_;
    QElapsedTimer& clock_;
    int current_ = -1;
};

bool copyFile(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).path());
    return QFile::copy(from, to);
}

}  // namespace

int main(int argc, char** argv)
{
    // As vemo does before it opens its windows (run with --default-arenas to compare).
    bool defaultArenas = false;
    for (int i = 1; i < argc; ++i)
        defaultArenas = defaultArenas || std::string_view(argv[i]) == "--default-arenas";
    if (!defaultArenas)
        platform::limitAllocatorArenas();
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    int songs = 100;
    QString fixtures = QStringLiteral(VEMO_FIXTURES) + QStringLiteral("/media");
    QStringList args = app.arguments();
    args.removeAll(QStringLiteral("--default-arenas"));
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--songs")
            songs = std::clamp(args[i + 1].toInt(), 11, 500);
        else if (args[i] == u"--fixtures")
            fixtures = args[i + 1];
    }

    QTemporaryDir home;
    auto garbage = [](int i) { return i % 20 == 7; };
    auto missing = [](int i) { return i % 20 == 13; };
    bool ok = copyFile(fixtures + QStringLiteral("/ad1s.mp4"), home.filePath(QStringLiteral("system/default.mp4")));
    for (int i = 0; i < songs && ok; ++i) {
        const QString file = home.filePath(QStringLiteral("movies/Soak/Song %1.mp4").arg(i + 1, 3, 10, QLatin1Char('0')));
        ok = copyFile(fixtures + (garbage(i) ? QStringLiteral("/garbage.mp4") : QStringLiteral("/clip1s.mp4")), file);
    }
    if (!ok) {
        std::fprintf(stderr, "soak: cannot lay out the library from %s\n", qPrintable(fixtures));
        return 1;
    }
    platform::setAppFolder(home.path());

    player::MpvPlayer mpv;
    if (!mpv.isReady()) {
        std::fprintf(stderr, "soak: libmpv: %s\n", qPrintable(mpv.errorText()));
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    MeasuredPlayer gomMain(mpv, clock);
    show::MarqueeBar bar;
    show::ShowEnvironment env;
    env.settingsEntry = [&](int n) { return n == 5 ? home.filePath(QStringLiteral("web/vemo")) : QStringLiteral("0"); };
    env.showCatalogueMessage = [](const QString& m) { std::fprintf(stderr, "soak: %s\n", qPrintable(m)); };
    env.endProgram = [] { QCoreApplication::exit(1); };
    show::ShowAssembly assembly(show::ShowWiring{.gomMain = gomMain, .bar = bar, .environment = env});
    show::ShowController& show = assembly.show();

    // The show opens as the window opens it: the start tick plays the advertisement and loads the
    // library. Then the songs are reserved, as many as the queue takes and the rest as it drains.
    show.open();
    int reserved = 0;
    bool filesRemoved = false;
    QTimer feeder;
    feeder.setInterval(50);
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        gomMain.observe();
        if (show.loading() || show.state().catalogue.count() == 0)
            return;
        if (!filesRemoved) {
            for (int i = 0; i < songs; ++i)
                if (missing(i))
                    QFile::remove(home.filePath(QStringLiteral("movies/Soak/Song %1.mp4").arg(i + 1, 3, 10, QLatin1Char('0'))));
            filesRemoved = true;
        }
        while (reserved < songs && show.state().queue.count() < show::ReservationQueue::kCapacity) {
            show.setInputText(QString::number(100000 + reserved));
            show.Process_Input();
            ++reserved;
        }
        // Done once the last song has been started and the player has stopped after it.
        if (int(gomMain.entries.size()) == songs && show.state().queue.count() == 0 &&
            gomMain.playState() == player::PlayState::Stopped && !show.playback().intervalMark())
            QTimer::singleShot(1000, &app, [] { QCoreApplication::exit(0); });
    });
    feeder.start();
    QTimer::singleShot(songs * 10 * 1000 + 60 * 1000, &app, [] {
        std::fprintf(stderr, "soak: no end within the time limit\n");
        QCoreApplication::exit(1);
    });

    const int status = app.exec();
    const double seconds = clock.elapsed() / 1000.0;

    int played = 0, skipped = 0;
    double longestGap = 0, longestToPicture = 0, longestAfterSkip = 0;
    for (size_t i = 0; i < gomMain.entries.size(); ++i) {
        const Entry& e = gomMain.entries[i];
        if (e.ended >= 0)
            ++played;
        else
            ++skipped;
        if (i + 1 >= gomMain.entries.size())
            continue;
        const Entry& next = gomMain.entries[i + 1];
        if (next.playCalled < 0)
            continue;
        if (e.ended >= 0) {
            longestGap = std::max(longestGap, (next.playCalled - e.ended) / 1000.0);
            if (next.playing >= 0)
                longestToPicture = std::max(longestToPicture, (next.playing - e.ended) / 1000.0);
        } else if (e.playCalled >= 0) {
            longestAfterSkip = std::max(longestAfterSkip, (next.playCalled - e.playCalled) / 1000.0);
        }
    }
    const size_t last = gomMain.entries.size();
    const double growthMb = last >= 10 && gomMain.entries[9].rssKb >= 0 && gomMain.entries[last - 1].rssKb >= 0
                                ? (gomMain.entries[last - 1].rssKb - gomMain.entries[9].rssKb) / 1024.0
                                : -1;

    std::printf("soak: %d reservations of 1 s clips in %.0f s (libmpv, the show's own timers, %s)\n", songs,
                seconds, defaultArenas ? "default allocator arenas" : "two allocator arenas as in vemo");
    std::printf("  songs started        %zu\n", gomMain.entries.size());
    std::printf("  songs played         %d\n", played);
    std::printf("  songs skipped        %d (missing or garbage bytes)\n", skipped);
    std::printf("  longest gap          %.3f s from the end of a song to the next Play (goal <= %.1f s): %s\n",
                longestGap, kGapGoalSeconds, longestGap <= kGapGoalSeconds ? "met" : "MISSED");
    std::printf("  ... to its picture   %.3f s (the player reads Playing)\n", longestToPicture);
    std::printf("  after a skipped song %.3f s from its Play to the next Play\n", longestAfterSkip);
    std::printf("  memory growth        %.2f MB resident from song 10 to song %zu (goal < %.0f MB): %s\n",
                growthMb, last, kMemoryGoalMb, growthMb >= 0 && growthMb < kMemoryGoalMb ? "met" : "MISSED");
    std::printf("  resident at the end  %.1f MB\n", residentKb() / 1024.0);
    std::printf("  resident by song    ");
    for (size_t i = 9; i < last; i += 10)
        std::printf(" %zu:%.1f", i + 1, gomMain.entries[i].rssKb / 1024.0);
    std::printf(" MB\n");

    if (status != 0 || int(gomMain.entries.size()) != songs || played + skipped != songs) {
        std::fprintf(stderr, "soak: the run did not complete (%zu of %d songs started)\n", gomMain.entries.size(), songs);
        return 1;
    }
    return 0;
}
