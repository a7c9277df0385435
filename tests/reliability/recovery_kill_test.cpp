// A show process killed with SIGKILL at random moments of an evening (reservations typed and sent
// as request files, setlist entries, songs playing) and started again with "yes": every restored
// queue is the queue the killed show had written last, names included; no setlist entry runs twice;
// every web request joins the queue exactly once. A file layer that stops the process between the
// write of the recovery file's new content and its rename (and right after the rename) shows the
// same at that point. The show process is recovery_show (recovery_show_main.cpp).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <csignal>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "platform/TextCodec.h"
#include "show/ShowRecovery.h"
#include "support/TestSupport.h"

namespace {

constexpr int kSetlistFirst = 1000;
constexpr int kSetlistLast = 1102;
// The song the evening's setlist plays (its play step).
constexpr int kSetlistSong = 100005;

struct Slot {
    int number = 0;
    QString note;
    bool operator==(const Slot&) const = default;
};
struct Queue {
    int steps = 0;
    std::vector<Slot> slots;
    bool operator==(const Queue&) const = default;
};

Queue parseQueue(const QString& text)
{
    Queue q;
    const QStringList parts = text.split(u';');
    q.steps = parts.value(0).toInt();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype colon = parts[i].indexOf(u':');
        q.slots.push_back({parts[i].left(colon).toInt(), parts[i].mid(colon + 1)});
    }
    return q;
}

QString show(const Queue& q)
{
    QStringList parts{QString::number(q.steps)};
    for (const Slot& s : q.slots)
        parts << QString::number(s.number) + u':' + s.note;
    return parts.join(u';');
}

bool isSetlist(int number) { return number >= kSetlistFirst && number <= kSetlistLast; }
// A step of the setlist: a print or start entry, or the play step's song.
bool isSetlistStep(int number) { return isSetlist(number) || number == kSetlistSong; }

// The restored queue is the one written last; a restore may add the setlist steps the killed
// show had not reserved yet (a kill while the setlist loaded), at the end.
bool restoredFrom(const Queue& restored, const Queue& written)
{
    if (restored.slots.size() < written.slots.size())
        return false;
    for (std::size_t i = 0; i < written.slots.size(); ++i)
        if (!(restored.slots[i] == written.slots[i]))
            return false;
    const int added = int(restored.slots.size() - written.slots.size());
    for (std::size_t i = written.slots.size(); i < restored.slots.size(); ++i)
        if (!isSetlistStep(restored.slots[i].number))
            return false;
    return restored.steps == written.steps + added;
}

class Evening {
public:
    Evening()
    {
        for (int i = 0; i < 10; ++i) {
            home.write(QStringLiteral("movies/Anime/[10000%1]Anime %1.mp4").arg(i), "video");
            home.write(QStringLiteral("movies/Pops/[11000%1]Pop %1.mp4").arg(i), "video");
        }
        home.write("system/default.mp4", "advert");
        home.write("system/setlist.txt",
                   vemo::platform::encodeText(QStringLiteral("print(3,1,ようこそ)\r\nplay(100005,開幕)\r\n"
                                                             "print(2,3,Two)\r\nstart(18:00)\r\n")));
        QDir().mkpath(home.path("web/vemo"));
        truthPath = home.path("truth.log");
    }

    // Starts the show process; its truth lines from now on belong to the new run.
    void start(const QStringList& extra)
    {
        runStart = readTruth().size();
        process = std::make_unique<QProcess>();
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(VEMO_RECOVERY_SHOW),
                       QStringList{home.path(), truthPath, QString::number(seed++)} + extra);
        ASSERT_TRUE(process->waitForStarted(10000));
    }
    void kill()
    {
        ::kill(pid_t(process->processId()), SIGKILL);
        process->waitForFinished(10000);
    }

    QStringList readTruth() const
    {
        QFile f(truthPath);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    QStringList runLines() const { return readTruth().mid(runStart); }

    // The front end: a new request whenever the show has taken the last one, no more often than
    // every `gapMs`, and while fewer than eight entries wait (the snapshot says so), so that the
    // queue never fills and refuses one.
    void frontEnd(int gapMs)
    {
        const QString target = home.path("web/vemo/add_song.tmp");
        if (QFileInfo::exists(target) || (since.isValid() && since.elapsed() < gapMs))
            return;
        QFile snapshot(home.path("web/vemo/pr_list.db"));
        if (snapshot.open(QIODevice::ReadOnly) && snapshot.readAll().count('\n') > 8)
            return;
        static const int songs[] = {100001, 100002, 100004, 110000, 110002, 110003};
        const QString temp = home.path("web/vemo/.request.part");
        QFile f(temp);
        if (!f.open(QIODevice::WriteOnly))
            return;
        ++requests;
        f.write(QStringLiteral("%1,web%2\r\n").arg(songs[requests % 6]).arg(requests).toLatin1());
        f.close();
        QFile::rename(temp, target);
        since.start();
    }

    // Reads a run's lines into the chain of written queues. A restoring run is first checked
    // against the chain as the killed run left it: its restored queue (the R line; when the run
    // was killed before it, its first write) must be the last queue written, or the one whose
    // write was under way at the kill. Returns an error text, empty when the run kept the rules.
    QString absorb(const QStringList& lines, bool restoring)
    {
        if (restoring && (pending || !chain.empty())) {
            qsizetype at = -1;
            for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
                if (lines[i].startsWith(QStringLiteral("R ")))
                    at = i;
            const bool fromWrite = at < 0;
            for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
                if (lines[i].startsWith(QStringLiteral("B ")))
                    at = i;
            if (at >= 0) {
                const Queue restored = parseQueue(fromWrite ? lines[at].section(u' ', 2) : lines[at].mid(2));
                if (!fromWrite)
                    ++restores;
                const bool fromPending = pending && restoredFrom(restored, *pending);
                const bool fromLast = !chain.empty() && restoredFrom(restored, chain.back());
                if (!fromPending && !fromLast)
                    return QStringLiteral("restored %1, last written %2, under way %3")
                        .arg(show(restored), chain.empty() ? QStringLiteral("-") : show(chain.back()),
                             pending ? show(*pending) : QStringLiteral("-"));
                if (fromPending && !fromLast)
                    chain.push_back(*pending);
                else if (pending && !fromPending)
                    ++beforeRename;
                pending.reset();
            }
        }
        for (const QString& line : lines) {
            if (line.startsWith(QStringLiteral("B "))) {
                pending = parseQueue(line.section(u' ', 2));
            } else if (line.startsWith(QStringLiteral("D "))) {
                if (pending)
                    chain.push_back(*pending);
                pending.reset();
            }
        }
        return {};
    }

    // The rules over the whole evening, on the chain of queues the show wrote.
    QString checkChain(int requestsWritten) const
    {
        std::map<int, int> setlistStarts;
        std::map<QString, int> joined;
        const Queue* previous = nullptr;
        for (const Queue& q : chain) {
            std::map<QString, int> inQueue;
            for (const Slot& s : q.slots)
                if (s.note.contains(QStringLiteral("web")))
                    ++inQueue[s.note];
            for (const auto& [note, count] : inQueue) {
                if (count > 1)
                    return QStringLiteral("%1 twice in %2").arg(note, show(q));
                bool before = false;
                if (previous)
                    for (const Slot& s : previous->slots)
                        before = before || s.note == note;
                if (!before && ++joined[note] > 1)
                    return QStringLiteral("%1 joined the queue again in %2").arg(note, show(q));
            }
            const int zero = q.slots.empty() ? 0 : q.slots.front().number;
            const int before = previous && !previous->slots.empty() ? previous->slots.front().number : 0;
            if (isSetlist(zero) && zero != before && ++setlistStarts[zero] > 1)
                return QStringLiteral("setlist entry %1 ran twice (%2)").arg(zero).arg(show(q));
            previous = &q;
        }
        for (int n = 1; n <= requestsWritten; ++n) {
            const QString note = QStringLiteral(" (予約：web%1)").arg(n);
            if (joined[note] != 1)
                return QStringLiteral("web%1 joined the queue %2 times").arg(n).arg(joined[note]);
        }
        if (setlistStarts.size() != 3)
            return QStringLiteral("%1 of the 3 setlist entries ran").arg(setlistStarts.size());
        return {};
    }

    vemo::test::TempHome home;
    QString truthPath;
    std::unique_ptr<QProcess> process;
    qsizetype runStart = 0;
    unsigned seed = 1;
    int requests = 0;
    QElapsedTimer since;
    std::vector<Queue> chain;
    std::optional<Queue> pending;
    int restores = 0;
    int ambiguous = 0;     // the write before and after the kill held the same queue
    int beforeRename = 0;  // the kill fell between the witness line and the rename
};

}  // namespace

// The sanitizers make the show process several times slower to start and to run: the kills are
// spread over a longer time, so that they still fall after the loading as often.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 8;
#else
constexpr int kSlowdown = 1;
#endif

TEST(RecoveryKill, RandomKillsKeepTheQueueTheNamesTheSetlistAndTheWebRequests)
{
    // At least 25 kills; should a busy machine still leave too few restores or web requests, the
    // evening goes on (up to 80 kills) until more than half of them were restores and the web
    // requests number over 20.
    constexpr int kKills = 25;
    constexpr int kMaxKills = 80;
    Evening evening;
    std::mt19937 rng(20261216u);
    int killedPlaying = 0;
    int kills = 0;
    for (int run = 0; run < kMaxKills && (run < kKills || evening.restores <= kKills / 2 || evening.requests <= 20);
         ++run) {
        ++kills;
        evening.start(run == 0 ? QStringList{} : QStringList{QStringLiteral("restore")});
        QElapsedTimer alive;
        alive.start();
        const int killAfter = std::uniform_int_distribution<int>(40, 400)(rng) * kSlowdown;
        // Four kills in five are timed from the end of the restore, however long a busy machine
        // takes to load the show; the fifth from the start, so that kills also fall in the loading.
        if (run > 0 && std::uniform_int_distribution<int>(0, 4)(rng) != 0) {
            while (!evening.runLines().join(u'\n').contains(QStringLiteral("R ")) && alive.elapsed() < 20000 &&
                   evening.process->state() == QProcess::Running)
                evening.process->waitForFinished(5);
            alive.restart();
        }
        while (alive.elapsed() < killAfter && evening.process->state() == QProcess::Running) {
            evening.frontEnd(60);
            evening.process->waitForFinished(2);
        }
        ASSERT_EQ(evening.process->state(), QProcess::Running) << "the show process ended by itself, run " << run;
        evening.kill();
        const QString broken = evening.absorb(evening.runLines(), run > 0);
        ASSERT_TRUE(broken.isEmpty()) << "run " << run << ": " << broken.toStdString();
        if (evening.pending || (!evening.chain.empty() && !evening.chain.back().slots.empty() &&
                                evening.chain.back().slots.front().number >= 100000))
            ++killedPlaying;
    }
    // The last run takes the requests still waiting and ends by itself.
    evening.start({QStringLiteral("restore"), QStringLiteral("final")});
    ASSERT_TRUE(evening.process->waitForFinished(60000));
    EXPECT_EQ(evening.process->exitStatus(), QProcess::NormalExit);
    const QString broken = evening.absorb(evening.runLines(), true);
    ASSERT_TRUE(broken.isEmpty()) << broken.toStdString();
    EXPECT_FALSE(QFileInfo::exists(evening.home.path("web/vemo/add_song.tmp")));

    EXPECT_GT(evening.restores, kKills / 2) << "in " << kills << " kills";
    const QString rules = evening.checkChain(evening.requests);
    EXPECT_TRUE(rules.isEmpty()) << rules.toStdString();
    if (!rules.isEmpty() && qEnvironmentVariableIsSet("VEMO_KEEP_TRUTH"))
        QFile::copy(evening.truthPath, qEnvironmentVariable("VEMO_KEEP_TRUTH"));
    EXPECT_GT(evening.requests, 20) << "in " << kills << " kills";
    std::printf("recovery kills: %d kills, %d restores, %zu queues written, %d web requests, "
                "%d kills with a song in slot 0, %d kills between a write's start and its rename\n",
                kills, evening.restores, evening.chain.size(), evening.requests, killedPlaying,
                evening.beforeRename);
}

TEST(RecoveryKill, AFailureBetweenTheWriteAndTheRenameLeavesTheLastWholeFile)
{
    struct Case {
        const char* crash;
        bool newContentLands;  // the restore finds the write that was under way
    };
    for (const Case& c : {Case{"crash-temp=3", false}, Case{"crash-temp=12", false}, Case{"crash-renamed=7", true},
                          Case{"crash-renamed=12", true}}) {
        SCOPED_TRACE(c.crash);
        Evening evening;
        evening.start({QString::fromLatin1(c.crash)});
        QElapsedTimer alive;
        alive.start();
        while (evening.process->state() == QProcess::Running && alive.elapsed() < 20000) {
            evening.frontEnd(20);
            evening.process->waitForFinished(2);
        }
        evening.process->waitForFinished(1000);
        ASSERT_EQ(evening.process->exitStatus(), QProcess::CrashExit);
        const QStringList lines = evening.runLines();
        ASSERT_TRUE(lines.last().startsWith(QStringLiteral("B "))) << lines.last().toStdString();
        const Queue underWay = parseQueue(lines.last().section(u' ', 2));
        ASSERT_TRUE(evening.absorb(lines, false).isEmpty());
        ASSERT_FALSE(evening.chain.empty());
        const Queue lastWhole = evening.chain.back();
        // The file on disk is whole and reads.
        QFile file(evening.home.path("system/recovery.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(vemo::show::decodeRecovery(file.readAll()).ok());

        evening.start({QStringLiteral("restore")});
        QElapsedTimer waited;
        waited.start();
        while (!evening.runLines().join(u'\n').contains(QStringLiteral("R ")) && waited.elapsed() < 10000)
            QThread::msleep(5);
        evening.kill();
        const QStringList after = evening.runLines().filter(QRegularExpression(QStringLiteral("^R ")));
        ASSERT_EQ(after.size(), 1);
        const Queue restored = parseQueue(after.first().mid(2));
        EXPECT_TRUE(restoredFrom(restored, c.newContentLands ? underWay : lastWhole))
            << show(restored).toStdString() << " / under way " << show(underWay).toStdString() << " / last whole "
            << show(lastWhole).toStdString();
    }
}
