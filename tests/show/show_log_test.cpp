// The show log: one line per event of a show, as the show runs, and "vemo history" reading it.
#include <gtest/gtest.h>

#include <QFile>

#include "ShowFakes.h"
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

}  // namespace

// A line has six tab-separated fields. Tabs and line breaks inside a value are replaced by one
// space per character, so the title's trailing CR LF becomes two spaces, while the comma in the
// reserver's name is kept.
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
    // These are refused for, in turn, an empty line, five fields instead of six, a time that
    // cannot be read, and an unknown event name.
    for (const char* bad : {"", "2026-12-16 20:41:07\tstart\t1\t2\t3", "yesterday\tstart\t1\tt\tr\t",
                            "2026-12-16 20:41:07\tsung\t1\tt\tr\t"})
        EXPECT_FALSE(parseShowLogLine(QString::fromUtf8(bad))) << bad;
}

TEST(ShowLog, TheShowWritesOneLinePerEvent)
{
    ShowRig s;
    s.addSong(100005, "Opening");
    s.addSong(100007, "Ending");
    s.show->Process_Load();  // an empty catalogue on disk; the songs go in below
    EXPECT_TRUE(waitUntilLoaded(*s.show));
    // The load replaced the catalogue, so the songs added before it have to be added again to be
    // reservable.
    s.addSong(100005, "Opening");
    s.addSong(100007, "Ending");
    // The name goes to the first reservation and is used up there, so Ending is logged without a
    // reserver.
    s.st().pendingReserver = QStringLiteral("Taro");
    s.reserve("100005");
    s.enter("100007");
    // One call ends what is playing and carries the show on to the next start. The first call ends
    // the advert, which is why no finish line comes before Opening.
    auto next = [&s] {
        s.player.finish();
        s.show->playback().onCheckerTick();
        s.show->playback().onMarginTick();
    };
    next();          // Opening starts
    next();          // it ended: Ending starts
    // The first press asks and the second stops the song. It is then logged as a skip with the key
    // as its reason, in place of a finish.
    s.keys->onKeyDown(keys::kF4);
    s.keys->onKeyDown(keys::kF4);  // stopped by the operator
    s.enter("100005");
    next();
    // A failure closes the song's entry with fail, and its message fills the reason column. The
    // show is ended straight after, so no further advert follows.
    s.show->playback().songFailed(QStringLiteral("ファイルがありません"));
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
                                     "start|100005|Opening||",
                                     QStringLiteral("fail|100005|Opening||ファイルがありません"),
                                     "show-end||||",
                                 }));
}

TEST(ShowLog, HistoryCountsThePlayedAndTheFailedSongs)
{
    vemo::test::TempHome home;
    // Opening is started twice under the same number and counts 2. The failed song has no start
    // line and belongs to the second list alone. The line that cannot be parsed must be passed
    // over without stopping the count.
    home.write("system/show_log.txt",
               QStringLiteral("2026-12-15 19:00:00\tstart\t100001\tOld\t\t\n"
                              "2026-12-16 19:00:00\tshow-start\t\t\t\t\n"
                              "2026-12-16 19:01:00\tstart\t100005\tOpening\tTaro\t\n"
                              "2026-12-16 19:05:00\tstart\t100007\tEnding\t\t\n"
                              "not a line of the log\n"
                              "2026-12-16 19:09:00\tstart\t100005\tOpening\t\t\n"
                              "2026-12-16 19:12:00\tfail\t120000\t壊れた曲\t\tファイルがありません\n")
                   .toUtf8());
    struct Case {
        QStringList args;
        int status;
        QStringList has;
        QStringList hasNot;
    };
    // A start date includes its own day, so 2026-12-16 drops just Old. A date after the last entry
    // is no error: both lists say they are empty and the status is 0. A missing value, a date in
    // another form and an unknown option give status 2.
    const Case cases[] = {
        {{}, 0, {QStringLiteral("   2回  10-0005 Opening\n   1回  10-0007 Ending\n   1回  10-0001 Old"),
                 QStringLiteral("再生できなかった曲\n   1回  12-0000 壊れた曲  最後：2026-12-16 19:12:00  ファイルがありません")},
         {}},
        {{"--since", "2026-12-16"}, 0, {QStringLiteral("（2026-12-16 から）"), QStringLiteral("10-0005 Opening")},
         {"Old"}},
        {{"--since=2026-12-17"}, 0, {QStringLiteral("（記録がありません）"), QStringLiteral("（ありません）")}, {}},
        {{"--since"}, 2, {}, {}},
        {{"--since", "16.12.2026"}, 2, {}, {}},
        {{"--top"}, 2, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString out, err;
        QTextStream o(&out), e(&err);
        EXPECT_EQ(runHistoryCommand(c.args, home.path(), o, e), c.status) << err.toStdString();
        for (const QString& h : c.has)
            EXPECT_TRUE(out.contains(h)) << out.toStdString();
        for (const QString& h : c.hasNot)
            EXPECT_FALSE(out.contains(h)) << out.toStdString();
        // Error text and a non-zero status have to come together, so a bad call always says
        // something and a good one leaves the error stream empty.
        EXPECT_EQ(err.isEmpty(), c.status == 0);
    }
}
