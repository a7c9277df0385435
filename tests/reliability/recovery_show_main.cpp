// A show process for the crash tests: the real show logic (queue, playback cycle, setlist
// execution, web poller, recovery file) on the application folder given, its timers firing on a
// virtual clock at many times real speed, an operator acting at random (fixed seed). The test
// kills it with SIGKILL and starts it again.
//
//   recovery_show HOME TRUTH SEED [restore] [final] [crash-temp=K | crash-renamed=K]
//
// restore: a recovery file found is restored (the operator's "yes"). final: the process ends by
// itself once the request files are gone and the queue has run empty. crash-temp=K: the K-th
// write of the recovery file stops the process (SIGKILL) after its temporary file is written and
// before the rename; crash-renamed=K: right after the rename.
//
// TRUTH gets one line per event, written straight to the file (nothing is lost with the process):
//   R <queue>            the queue after a restore, when the loading has returned
//   B <k> <queue>        the show is about to write the recovery file for the k-th time
//   D <k>                that write is done
// where <queue> is "steps;slot0;slot1;..." and each slot "number:note".
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

#include "VirtualClock.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"
#include "show/SetlistExecution.h"
#include "show/ShowAssembly.h"
#include "show/ShowController.h"
#include "show/ShowRecovery.h"
#include "support/ShowStageFakes.h"

using namespace vemo;
using namespace vemo::show;
using vemo::reliability::VirtualClock;

namespace {

VirtualClock* gClock = nullptr;
int gTruth = -1;

void truth(const QString& line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    if (::write(gTruth, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::_Exit(3);
}

QString queueText(const ShowState& st)
{
    QStringList parts{QString::number(st.setlistSteps)};
    for (int s = 0; s <= st.queue.count(); ++s) {
        const QueueEntry& e = st.queue.at(s);
        parts << QString::number(e.number) + u':' + e.note;
    }
    return parts.join(u';');
}

// The same for the queue a recovery file's bytes hold: the writes run on the show's writer
// thread, which reads nothing of the show, only what it was handed.
QString queueText(const QByteArray& recoveryBytes)
{
    const auto state = decodeRecovery(recoveryBytes);
    if (!state.ok())
        return QStringLiteral("unreadable");
    QStringList parts{QString::number(state.value().setlistSteps)};
    for (const QueueEntry& e : state.value().slots)
        parts << QString::number(e.number) + u':' + e.note;
    return parts.join(u';');
}

// The disk, with a witness of every write and the crash points of the fault tests. It runs on the
// show's writer thread.
class WitnessFiles : public RecoveryFiles {
public:
    bool exists(const QString& path) override { return diskRecoveryFiles().exists(path); }
    Result<QByteArray> read(const QString& path) override { return diskRecoveryFiles().read(path); }
    Status renameNoReplace(const QString& from, const QString& to) override
    {
        return diskRecoveryFiles().renameNoReplace(from, to);
    }
    bool remove(const QString& path) override { return diskRecoveryFiles().remove(path); }
    Status writeWhole(const QString& path, const QByteArray& bytes) override
    {
        ++writes;
        truth(QStringLiteral("B %1 %2").arg(writes).arg(queueText(bytes)));
        if (writes == crashAt && crashTemp) {
            // The new content is complete in its temporary file; the rename never comes.
            QFile temp(path + QStringLiteral(".XXcrash"));
            if (temp.open(QIODevice::WriteOnly)) {
                temp.write(bytes);
                temp.flush();
                ::fsync(temp.handle());
            }
            std::raise(SIGKILL);
        }
        const Status written = diskRecoveryFiles().writeWhole(path, bytes);
        if (writes == crashAt && !crashTemp)
            std::raise(SIGKILL);
        if (written.ok())
            truth(QStringLiteral("D %1").arg(writes));
        return written;
    }

    int writes = 0;
    int crashAt = -1;
    bool crashTemp = false;
};

}  // namespace

int main(int argc, char** argv)
{
    gClock = new VirtualClock(QDateTime(QDate(2024, 5, 1), QTime(17, 58, 0)));
    QCoreApplication::setEventDispatcher(gClock);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    const QString home = args.at(1);
    gTruth = ::open(QFile::encodeName(args.at(2)).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (gTruth < 0)
        return 2;
    const unsigned seed = args.at(3).toUInt();
    const bool restore = args.contains(QStringLiteral("restore"));
    const bool final = args.contains(QStringLiteral("final"));
    WitnessFiles files;
    for (const QString& a : args) {
        if (a.startsWith(QStringLiteral("crash-temp=")) || a.startsWith(QStringLiteral("crash-renamed="))) {
            files.crashTemp = a.startsWith(QStringLiteral("crash-temp="));
            files.crashAt = a.section(u'=', 1).toInt();
        }
    }
    platform::setAppFolder(home);
    std::mt19937 rng(seed);
    auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

    show::test::FakePlayer gomMain;
    show::test::FakePlayer gomStart;
    for (show::test::FakePlayer* p : {&gomMain, &gomStart}) {
        p->vol = 50;  // half volume: the volume keys move it both ways
        p->clock = [] { return gClock->elapsedMs(); };
        p->duration = [](const QString& path) -> qint64 {
            if (path.endsWith(QStringLiteral("default.mp4")))
                return 3000;
            // Songs play 10 to 30 s, fixed per file.
            return 10000 + qint64(qHash(QFileInfo(path).fileName()) % 20000);
        };
    }
    auto surface = show::test::FakeBarSurface::screenSized();
    show::test::FakeList list;
    show::test::FakeStage stage;
    MarqueeBar bar(&surface);
    const QStringList settings{QStringLiteral("guest"), QStringLiteral("0"), QStringLiteral("0"),
                               QStringLiteral("0"),     QStringLiteral("0"), QStringLiteral("web/vemo")};
    ShowEnvironment env;
    env.settingsEntry = [&settings](int n) { return settings.value(n); };
    env.random = [&rng] { return std::uniform_real_distribution<double>(0.0, 1.0)(rng); };
    env.now = [] { return gClock->now(); };
    RecoveryStore store(files);
    ShowAssembly assembly(ShowWiring{.gomMain = gomMain,
                                     .bar = bar,
                                     .environment = env,
                                     .stage = &stage,
                                     .list = &list,
                                     .gomStart = &gomStart,
                                     .recovery = &store});
    ShowController& show = assembly.show();

    if (restore) {
        auto found = store.read();
        if (!found.ok()) {
            std::fprintf(stderr, "recovery file unreadable: %s\n", qPrintable(found.message()));
            return 1;
        }
        if (found.value())
            show.restoreOnLoad(*found.value());
    }
    show.open();
    // The start tick (1 ms) starts the loading; the catalogue is built on a thread of its own in
    // real time, with the virtual clock standing still meanwhile.
    gClock->advance(1);
    if (!waitUntilLoaded(show, 60000)) {
        std::fprintf(stderr, "the show did not load within a minute\n");
        return 1;
    }
    gClock->advance(9);
    if (restore)
        truth(QStringLiteral("R ") + queueText(show.state()));

    // The operator, every few virtual seconds; the clock runs in steps of 250 ms, with a real
    // pause of a fraction of a millisecond now and then, so that kills fall all over the evening.
    const QString requestPath = show.state().onlineFolder + QStringLiteral("/add_song.tmp");
    qint64 quietSince = -1;
    for (qint64 step = 0;; ++step) {
        gClock->advance(250);
        if (step % 8 == 0)
            QThread::usleep(300);
        // The virtual evening runs at many times real speed, the disk does not: the operator
        // waits while the show's writer is more than a couple of writes behind, as an evening in
        // real time leaves it, so that kills still fall with writes under way.
        while (show.writeBacklog() > 2)
            QThread::usleep(50);
        if (pick(400) == 0) {
            static const int songs[] = {100000, 100003, 100005, 110001, 110004};
            show.setInputText(QString::number(songs[pick(5)]));
            assembly.keys().onKeyDown(keys::kEnter);
        } else if (pick(200) == 0) {
            assembly.keys().onKeyDown(keys::kSpace);
            show.setInputText(QString());
        } else if (pick(150) == 0) {
            assembly.keys().onKeyDown(keys::kF4);
            assembly.keys().onKeyDown(keys::kF4);
        } else if (pick(150) == 0) {
            assembly.keys().onKeyDown(pick(2) ? keys::kPageUp : keys::kPageDown);
        }
        if (final) {
            // Ends once the queue has run empty and no request has come for a virtual minute.
            if (QFileInfo::exists(requestPath) || show.state().queue.count() > 0)
                quietSince = -1;
            else if (quietSince < 0)
                quietSince = gClock->elapsedMs();
            else if (gClock->elapsedMs() - quietSince > 60000)
                break;
        }
    }
    truth(QStringLiteral("E"));
    return 0;
}
