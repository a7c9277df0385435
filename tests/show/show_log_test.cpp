// The show log: one line per event of a show, as the show runs, and "vemo history" reading it.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

#include "ShowFakes.h"
#include "analysis/AnalysisStore.h"
#include "show/ShowLog.h"

using namespace vemo;
using namespace vemo::show;
using namespace vemo::show::test;

namespace {

// The events of the log file, without the time: "event number title reserver reason".
QStringList logEvents(const vemo::test::TempHome& home)
{
    QFile f(home.path("system/show_log.txt"));
    QStringList events;
    // Without a log file the list is empty, and a comparison then fails with the expected events
    // printed.
    if (!f.open(QIODevice::ReadOnly))
        return events;
    // Section 1 onwards drops the time, which differs from run to run. The remaining tabs become
    // bars, so an event without a song reads "advert||||": the name and four empty fields.
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts))
        events << line.section(u'\t', 1).replace(u'\t', u'|');
    return events;
}

QueueEntry entryOf(int number, const QString& title)
{
    QueueEntry entry;
    entry.number = number;
    entry.title = title;
    return entry;
}

}  // namespace

TEST(ShowLog, LinesReadBackAndFieldsStayInTheirColumns)
{
    ShowLogLine l;
    l.at = QDateTime(QDate(2026, 12, 16), QTime(20, 41, 7));
    l.event = ShowLogEvent::Skip;
    l.number = 123456;
    l.title = QStringLiteral("夜に\t駆ける\r\n");
    l.reserver = QStringLiteral("山田, 太郎");
    l.reason = QStringLiteral("停止(F4)");
    const QString text = formatShowLogLine(l);
    EXPECT_EQ(text, QStringLiteral("2026-12-16 20:41:07\tskip\t123456\t夜に 駆ける  \t山田, 太郎\t停止(F4)"));
    const auto back = parseShowLogLine(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->event, ShowLogEvent::Skip);
    EXPECT_EQ(back->number, 123456);
    EXPECT_EQ(back->reserver, QStringLiteral("山田, 太郎"));
    for (const char* bad : {"", "2026-12-16 20:41:07\tstart\t1\t2\t3", "yesterday\tstart\t1\tt\tr\t",
                            "2026-12-16 20:41:07\tsung\t1\tt\tr\t", "2026-02-30 20:41:07\tstart\t1\tt\tr\t",
                            "2026-12-16 20:41:07\tstart\t1x\tt\tr\t", "2026-12-16 20:41:07\tstart\t1\tt\tr\t\t"})
        EXPECT_FALSE(parseShowLogLine(QString::fromUtf8(bad))) << bad;
    // The bytes of a line are read as UTF-8 or not at all (a title in CP932 bytes is no line of the log).
    EXPECT_TRUE(parseShowLogRecord("2026-12-16 20:41:07\tstart\t100005\t\xE5\xA4\x9C\t\t"));
    EXPECT_FALSE(parseShowLogRecord("2026-12-16 20:41:07\tstart\t100005\t\x96\xE9\t\t"));
}

TEST(ShowLog, TheShowWritesOneLinePerEvent)
{
    ShowRig s;
    s.addSong(100005, "Opening");
    s.addSong(100007, "Ending");
    s.show->Process_Load();  // an empty catalogue on disk; the songs go in below
    EXPECT_TRUE(waitUntilLoaded(*s.show));
    s.addSong(100005, "Opening");
    s.addSong(100007, "Ending");
    s.st().pendingReserver = QStringLiteral("Taro");
    s.reserve("100005");
    s.enter("100007");
    auto next = [&s] {
        s.player.finish();
        s.show->playback().onCheckerTick();
        s.show->playback().onMarginTick();
    };
    next();  // Opening is given to the player ...
    s.settle();
    EXPECT_EQ(logEvents(s.home).last(), "advert||||");
    s.show->playback().onCheckerTick();  // ... which has begun it at the monitor's next look
    s.settle();
    EXPECT_EQ(logEvents(s.home).last(), "start|100005|Opening|Taro|");
    next();  // it ended: Ending starts and ends between two looks
    s.keys->onKeyDown(keys::kF4);
    s.keys->onKeyDown(keys::kF4);  // stopped by the operator
    s.enter("100005");
    next();
    s.player.fail(player::PlaybackFailure::Broken);  // the player could not begin it
    s.keys->onKeyDown(keys::kEscape);
    s.keys->onKeyDown(keys::kEscape);
    EXPECT_EQ(logEvents(s.home), (QStringList{
                                     "show-start||||",
                                     "advert||||",
                                     "start|100005|Opening|Taro|",
                                     "finish|100005|Opening|Taro|",
                                     "advert||||",
                                     "start|100007|Ending||",
                                     QStringLiteral("skip|100007|Ending||停止(F4)"),
                                     "advert||||",
                                     QStringLiteral("fail|100005|Opening||ファイルが壊れています"),
                                     "show-end||||",
                                 }));
}

// A song whose file ends far before its length (the media analysis', else its container's) is
// logged as ended early and told on the bar in yellow, where the next song's announcement leaves
// it; an end near the length, a few seconds short, or of a file of unknown length is a finish.
// Every song plays over its audio card (number and title), the advertisement over none.
TEST(ShowLog, ASongThatEndsFarBeforeItsLengthIsLoggedAsEndedEarly)
{
    struct Case {
        double endedAt, container, measured;
        const char* reason;  // nullptr: finish
    };
    const Case cases[] = {
        {120, 240, 0, "2:00 / 4:00"},
        {213, 240, 0, "3:33 / 4:00"},   // 89 %, 27 s short
        {228, 240, 0, nullptr},         // 95 %
        {20, 24.5, 0, nullptr},         // 82 %, but only 4.5 s short
        {30, 0, 0, nullptr},            // no length known
        {100, 100, 240, "1:40 / 4:00"},  // the analysis over the container
        {239, 100, 240, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endedAt);
        ShowRig s;
        s.home.write(QStringLiteral("movies/10 A/a.mp4"), "bytes");
        s.home.write(QStringLiteral("movies/10 A/b.mp4"), "bytes");
        s.home.touch(QStringLiteral("movies/10 A/b.mp4"), QDateTime::currentDateTime().addSecs(60));
        s.show->onActiveTick();
        ASSERT_TRUE(waitUntilLoaded(*s.show));
        if (c.measured > 0) {
            analysis::AnalysisStore store;
            analysis::AnalysisEntry e;
            e.key = *analysis::currentFileKey(s.home.path(), s.home.path(QStringLiteral("movies/10 A/a.mp4")));
            e.measurement.outcome = analysis::Measurement::Outcome::Measured;
            e.measurement.loudness = -14;
            e.measurement.truePeak = -1;
            e.measurement.duration = c.measured;
            store.put(e);
            ASSERT_TRUE(store.save(s.home.path()).ok());
        }
        s.enter("100000");
        s.enter("100001");
        s.setNote(1, QStringLiteral(" (予約：ゆう)"));
        s.player.finish();  // the opening advertisement
        s.show->playback().onCheckerTick();
        EXPECT_EQ(s.player.card, QString());
        s.show->playback().onMarginTick();
        EXPECT_EQ(s.player.card, QStringLiteral("10-0000\na"));
        s.show->playback().onCheckerTick();  // begun
        s.player.pos = c.endedAt;
        s.player.length = c.container;
        s.player.finish();
        s.show->playback().onCheckerTick();  // the interval of b
        EXPECT_TRUE(s.show->playback().intervalRunning());
        EXPECT_EQ(s.player.card, QString());
        s.settle();
        const QStringList events = logEvents(s.home);
        ASSERT_GE(events.size(), 3);
        EXPECT_EQ(events.at(events.size() - 3), QStringLiteral("start|100000|a|ゆう|"));
        EXPECT_EQ(events.last(), "advert||||");
        if (!c.reason) {
            EXPECT_EQ(events.at(events.size() - 2), QStringLiteral("finish|100000|a|ゆう|"));
            EXPECT_EQ(s.barText(), QStringLiteral("５秒後に再生します...10-0001 b"));
            continue;
        }
        EXPECT_EQ(events.at(events.size() - 2),
                  QStringLiteral("early-end|100000|a|ゆう|途中で終了 ") + QString::fromUtf8(c.reason));
        const QString told = QStringLiteral("途中で終了しました ＞ 10-0000 a (予約：ゆう)（") + QString::fromUtf8(c.reason) +
                             QStringLiteral("）");
        EXPECT_EQ(s.barText(), told);
        EXPECT_EQ(s.surface.colour, colours::kYellow);
        // The next song starts as usual and the bar says so.
        s.show->playback().onMarginTick();
        EXPECT_EQ(s.barText(), QStringLiteral("再生 ＞ 10-0001 b"));
        EXPECT_EQ(s.player.card, QStringLiteral("10-0001\nb"));
    }
}

namespace {

struct HistoryRun {
    int status;
    QString out;
    QString err;
};

HistoryRun history(const vemo::test::TempHome& home, const QStringList& args)
{
    HistoryRun run;
    QTextStream o(&run.out), e(&run.err);
    run.status = runHistoryCommand(args, home.path(), o, e);
    return run;
}

}  // namespace

// Plays are counted from every part of the log, months before --since unopened; a song that failed
// is listed apart and never counted as played, in logs written before the player's proof was
// awaited too (start, then fail); lines that cannot be read are skipped and counted, and never
// garble the others.
TEST(ShowLog, HistoryCountsThePlayedAndTheFailedSongs)
{
    vemo::test::TempHome home;
    home.write("system/show_log-2026-11.txt", "2026-11-20 19:00:00\tstart\t100001\tOld\t\t\n"
                                              "2026-11-20 19:00:01\tsta\n");
    home.write("system/show_log-2026-12.txt",
               QByteArray("2026-12-16 19:00:00\tshow-start\t\t\t\t\n"
                          "2026-12-16 19:01:00\tstart\t100005\tOpening\tTaro\t\n"
                          "2026-12-16 19:04:00\tfinish\t100005\tOpening\tTaro\t\n"
                          "2026-12-16 19:05:00\tstart\t100007\t夜に駆ける\t\t\n"
                          "not a line of the log\n"
                          "2026-12-16 19:06:00\tstart\t100009\t\x96\xE9\x82\xC9\t\t\n"  // CP932 bytes
                          "2026-12-16 19:09:00\tstart\t100005\tOpening\t\t\n"
                          "2026-12-16 19:10:00\tearly-end\t100005\tOpening\t\t途中で終了 0:58 / 4:10\n"
                          "2026-12-16 19:10:00\tstart\t120000\t壊れた曲\t\t\n"
                          "2026-12-16 19:10:01\tfail\t120000\t壊れた曲\t\tファイルが壊れています\n"));
    home.write("system/show_log.txt", "2027-01-05 19:00:00\tfail\t120000\t壊れた曲\t\tファイルがありません\n"
                                      "2027-01-05 19:10:00\tstart\t100007\t夜に駆ける\t\t\n"
                                      "2027-01-05 19:20:00\tstart\t100011\t途中で切れ");  // torn
    home.write("system/show_log.txt.backup", "2027-01-05 19:00:00\tstart\t100099\tNot a part\t\t\n");

    const HistoryRun all = history(home, {});
    EXPECT_EQ(all.status, 0);
    EXPECT_EQ(all.out, QStringLiteral("よく再生された曲\n"
                                      "   2回  10-0007 夜に駆ける\n"
                                      "   2回  10-0005 Opening\n"
                                      "   1回  10-0001 Old\n"
                                      "\n"
                                      "再生できなかった曲\n"
                                      "   2回  12-0000 壊れた曲  最後：2027-01-05 19:00:00  ファイルがありません\n"));
    EXPECT_EQ(all.err, QStringLiteral("vemo history: 読めない行を 1 行飛ばしました：%1\n"
                                      "vemo history: 読めない行を 2 行飛ばしました：%2\n"
                                      "vemo history: 読めない行を 1 行飛ばしました：%3\n")
                           .arg(home.path("system/show_log-2026-11.txt"), home.path("system/show_log-2026-12.txt"),
                                home.path("system/show_log.txt")));

    const HistoryRun since = history(home, {"--since", "2026-12-16"});
    EXPECT_EQ(since.status, 0);
    EXPECT_TRUE(since.out.startsWith(QStringLiteral("よく再生された曲（2026-12-16 から）\n   2回  10-0007 夜に駆ける\n   2回  10-0005 Opening\n\n")))
        << since.out.toStdString();
    EXPECT_FALSE(since.err.contains(QStringLiteral("2026-11"))) << "the November part was opened";

    struct Case {
        QStringList args;
        int status;
        QStringList has;
    };
    const Case cases[] = {
        {{"--since=2027-01-06"}, 0, {QStringLiteral("（記録がありません）"), QStringLiteral("（ありません）")}},
        {{"--since"}, 2, {}},
        {{"--since", "16.12.2026"}, 2, {}},
        {{"--top"}, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const HistoryRun run = history(home, c.args);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        for (const QString& h : c.has)
            EXPECT_TRUE(run.out.contains(h)) << run.out.toStdString();
    }

    vemo::test::TempHome empty;
    EXPECT_EQ(history(empty, {}).out, QStringLiteral("よく再生された曲\n  （記録がありません）\n\n再生できなかった曲\n  （ありません）\n"));
}

// A new month moves the current file to the last month's part; a clock set back and forward again
// never overwrites a part; a log kept before the parts moves whole under its last line's month.
TEST(ShowLogFile, EachMonthGetsAPartOfItsOwn)
{
    vemo::test::TempHome home;
    vemo::platform::setAppFolder(home.path());
    home.write("system/show_log.txt", "2026-09-01 19:00:00\tstart\t100001\tA\t\t\n"
                                      "2026-10-31 23:59:59\tstart\t100002\tB\t\t\n");
    QDateTime now;
    ShowLog log([&] { return now; });
    const QueueEntry song = entryOf(100003, QStringLiteral("C"));
    for (const char* when : {"2026-11-01 00:00:01", "2026-11-30 20:00:00", "2026-12-01 19:00:00",
                             "2026-11-30 23:00:00", "2026-12-01 19:30:00"}) {
        now = QDateTime::fromString(QString::fromLatin1(when), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        ASSERT_TRUE(log.append(ShowLogEvent::Start, song).ok()) << when;
    }
    auto times = [&](const char* file) {
        QStringList at;
        for (const QByteArray& line : home.read(QString::fromLatin1(file)).split('\n'))
            if (!line.isEmpty())
                at << QString::fromUtf8(line.left(19));
        return at;
    };
    EXPECT_EQ(times("system/show_log-2026-10.txt"), (QStringList{"2026-09-01 19:00:00", "2026-10-31 23:59:59"}));
    EXPECT_EQ(times("system/show_log-2026-11.txt"), (QStringList{"2026-11-01 00:00:01", "2026-11-30 20:00:00"}));
    EXPECT_EQ(times("system/show_log-2026-12.txt"), (QStringList{"2026-12-01 19:00:00"}));
    EXPECT_EQ(times("system/show_log-2026-11-2.txt"), (QStringList{"2026-11-30 23:00:00"}));
    EXPECT_EQ(times("system/show_log.txt"), (QStringList{"2026-12-01 19:30:00"}));

    QStringList order;
    for (const ShowLogPart& part : showLogParts(home.path("system")))
        order << QFileInfo(part.path).fileName();
    EXPECT_EQ(order, (QStringList{"show_log-2026-10.txt", "show_log-2026-11.txt", "show_log-2026-11-2.txt",
                                  "show_log-2026-12.txt", "show_log.txt"}));
}

namespace {

// A write that lets `allowed` bytes through and then finds the disk full.
struct ShortWrites {
    qsizetype allowed = -1;  // -1: no limit
    ShowLogFile::WriteFunction function()
    {
        return [this](int fd, const void* data, size_t size) -> ssize_t {
            if (allowed == 0) {
                errno = ENOSPC;
                return -1;
            }
            const size_t n = allowed < 0 ? size : std::min(size, size_t(allowed));
            const ssize_t written = ::write(fd, data, n);
            if (allowed > 0 && written > 0)
                allowed -= written;
            return written;
        };
    }
};

}  // namespace

// A line the disk cuts short is taken back whole, a torn tail left by a crash is cut before the next
// line, and the failure is told once until a line goes in again.
TEST(ShowLogFile, ALineIsWrittenWholeOrNotAtAll)
{
    vemo::test::TempHome home;
    home.write("system/show_log.txt", "2026-12-16 19:00:00\tshow-start\t\t\t\t\n2026-12-16 19:00:05\tstart\t1000");
    ShortWrites disk;
    QStringList told;
    ShowLog log([] { return QDateTime(QDate(2026, 12, 16), QTime(19, 1)); }, [&](const QString& t) { told << t; },
                std::make_unique<ShowLogFile>(home.path("system"), disk.function()));
    const QueueEntry song = entryOf(100005, QStringLiteral("夜に駆ける"));

    EXPECT_TRUE(log.append(ShowLogEvent::Start, song).ok());
    const QByteArray whole = "2026-12-16 19:00:00\tshow-start\t\t\t\t\n2026-12-16 19:01:00\tstart\t100005\t夜に駆ける\t\t\n";
    EXPECT_EQ(home.read("system/show_log.txt"), whole);

    for (const qsizetype allowed : {qsizetype(34), qsizetype(0), qsizetype(40)}) {  // 34: inside 夜
        disk.allowed = allowed;
        const Status written = log.append(ShowLogEvent::Finish, song);
        EXPECT_FALSE(written.ok());
        EXPECT_EQ(written.message(), QStringLiteral("ショーログを書けません ＞ ディスクに空きがありません：") +
                                         vemo::platform::nativePath(home.path("system/show_log.txt")));
        EXPECT_EQ(home.read("system/show_log.txt"), whole) << allowed;
    }
    EXPECT_EQ(told.size(), 1);
    disk.allowed = -1;
    EXPECT_TRUE(log.append(ShowLogEvent::Finish, song).ok());
    disk.allowed = 0;
    EXPECT_FALSE(log.append(ShowLogEvent::Finish, song).ok());
    EXPECT_EQ(told.size(), 2);  // failing again after a line went in is told again
    EXPECT_EQ(told.first(), QStringLiteral("ショーログを書けません ＞ ディスクに空きがありません：") +
                                vemo::platform::nativePath(home.path("system/show_log.txt")));
    EXPECT_EQ(home.read("system/show_log.txt"), whole + "2026-12-16 19:01:00\tfinish\t100005\t夜に駆ける\t\t\n");
}

// A show whose log cannot be written goes on, and the bar says so in red once, after the loading.
TEST(ShowLog, AFailedWriteIsToldOnceOnTheBar)
{
    ShowRig s;
    s.home.mkdir("system/show_log.txt");  // a folder where the file should be
    s.show->Process_Load();
    ASSERT_TRUE(waitUntilLoaded(*s.show));
    s.settle();
    const QString text = QStringLiteral("ショーログを書けません ＞ 同じ名前のフォルダがあります：") +
                         vemo::platform::nativePath(s.home.path("system/show_log.txt"));
    EXPECT_EQ(s.barText(), text);
    EXPECT_EQ(s.bar->colour(), colours::kRed);
    s.addSong(100005, "Opening");
    s.reserve("100005");
    s.player.finish();
    s.show->playback().onCheckerTick();
    s.show->playback().onMarginTick();
    s.show->playback().onCheckerTick();
    s.settle();
    EXPECT_EQ(s.barText(), QStringLiteral("再生 ＞ 10-0005 Opening"));
    EXPECT_EQ(s.surface.texts.count(text), 1);
}
