/*
 * Runs the setlist check on small temporary home folders and compares its report with the expected
 * text: tab-separated result lines, an exit code and, when the check itself cannot be done, a
 * failure text with no lines. A test first writes system/setlist.txt through CheckHome, then calls
 * check(); a later setlist() replaces the file for the next check. The command test goes through
 * runCheckSetlistCommand and its two streams instead, and the last test loads the same file with
 * loadSetlist as well, so that checking and loading keep reading the same text.
 */
#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "catalogue/SongCatalogue.h"
#include "show/Setlist.h"
#include "show/SetlistCheck.h"
#include "support/TestSupport.h"
#include "support/Printing.h"

using namespace vemo::show;

namespace {

// A library with one folder: a fixed-number song and an automatically numbered one (100000).
struct CheckHome {
    CheckHome()
    {
        home.write("movies/Anime/[100005]Opening.mp4", "v");
        home.write("movies/Anime/Ending.mp4", "v");
    }
    void setlist(const QString& text) { home.write("system/setlist.txt", vemo::platform::encodeText(text)); }
    // The mode is taken as a plain number and converted by startModeOf, so that a test can also
    // pass one that is no known mode, such as 2.
    SetlistCheckReport check(int startMode = 0)
    {
        return checkSetlist({home.path(), vemo::platform::startModeOf(startMode), 0});
    }
    vemo::test::TempHome home;
};

}  // namespace

TEST(SetlistCheck, SaysLineByLineWhatEnterTheQueue)
{
    CheckHome h;
    h.home.write("music/wait.mp3", "a");
    // The print text holds a comma, a pair of brackets and a backslash with an n. They must all
    // survive, since the text runs to the last ")" of its line and the report shows it
    // unconverted.
    h.setlist(QStringLiteral("play(100005)\r\n"
                             "# welcome\r\n"
                             "play(100000,Grand Ending)\r\n"
                             "print(5,2,ようこそ, everyone (really)\\n!)\r\n"
                             "start(18:30)\r\n"
                             "start(19:00,music\\wait.mp3)\r\n"
                             "start(20:15,missing.mp3)\r\n"
                             "play(654321)\r\n"
                             "play(999999)\r\n"
                             "play(950000)\r\n"
                             "START(25:10)\r\n"));
    const SetlistCheckReport r = h.check();
    const QString home = h.home.path();
    const QStringList expected{
        "1\tplay 100005 Opening",
        "2\tno command",
        "3\tplay 100000 Grand Ending",
        QStringLiteral("4\tprint 1000 t=5 c=2 ようこそ, everyone (really)\\n!"),
        "5\tstart 1101 18:30",
        "6\tstart 1102 19:00 " + home + "/music/wait.mp3",
        "7\tstart 1102 20:15 " + home + "/missing.mp3 (file not found)",
        "8\tplay 654321 refused: no song with this number",
        "9\tplay 999999 (a random song)",
        "10\tplay 950000 refused: not a number the queue takes",
        "11\tstart 1101 25:10 (read as 01:10)",
    };
    EXPECT_EQ(r.lines, expected);
    EXPECT_EQ(r.exitCode, 1);

    h.setlist(QStringLiteral("play(100005)\r\nhello\r\nprint(3,0,x)\r\n"));
    const SetlistCheckReport ok = h.check();
    EXPECT_EQ(ok.lines, (QStringList{"1\tplay 100005 Opening", "2\tno command", "3\tprint 1000 t=3 c=0 x"}));
    // A line without a command is reported but is no error, so the exit code stays 0.
    EXPECT_EQ(ok.exitCode, 0);
}

TEST(SetlistCheck, FullQueueThe1100thPrintAndLinesBeyondThe101st)
{
    CheckHome h;
    QString text;
    for (int i = 0; i < 99; ++i)
        text += QStringLiteral("print(1,0,p%1)\r\n").arg(i);
    text += QStringLiteral("play(100005)\r\nprint(1,0,last)\r\nplay(100005)\r\nplain\r\n");
    h.setlist(text);
    const SetlistCheckReport r = h.check();
    ASSERT_EQ(r.lines.size(), 103);
    EXPECT_EQ(r.lines[98], "99\tprint 1098 t=1 c=0 p98");
    EXPECT_EQ(r.lines[99], "100\tplay 100005 refused: the queue is full (99 waiting)");
    EXPECT_EQ(r.lines[100],
              "101\tprint 1099 t=1 c=0 refused: the queue is full (99 waiting)");
    EXPECT_EQ(r.lines[101], "102\tignored: beyond line 101 (holds a command)");
    EXPECT_EQ(r.lines[102], "103\tignored: beyond line 101");
    EXPECT_EQ(r.exitCode, 1);

    text.clear();
    for (int i = 0; i < 101; ++i)
        text += QStringLiteral("print(1,0,p)\r\n");
    h.setlist(text);
    // Only 99 fit; the 101st print is refused for its number before the full queue.
    EXPECT_EQ(h.check().lines.last(),
              "101\tprint 1100 t=1 c=0 refused: the queue takes print entries 1000 to 1099 only (100 print lines)");
}

TEST(SetlistCheck, CatalogueFollowsTheStartModeAndMissingFilesFail)
{
    CheckHome h;
    const SetlistCheckReport none = h.check();
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.lines.isEmpty());
    EXPECT_TRUE(none.failure.startsWith("no setlist: ")) << none.failure.toStdString();

    h.setlist(QStringLiteral("play(100005)\r\n"));
    // Smart start without run.db scans; an unknown start mode builds no catalogue.
    EXPECT_EQ(h.check(1).lines, QStringList{"1\tplay 100005 Opening"});
    EXPECT_EQ(h.check(2).lines, QStringList{"1\tplay 100005 refused: no song with this number"});
    // Smart start with a database reads it: a file listed there but gone stops the load.
    h.home.write("system/run.db", vemo::platform::encodeText(QStringLiteral(" 1 \r\n10Gone.mp4\r\n")));
    // The failed load replaces the whole report: no setlist line is judged without a catalogue.
    const SetlistCheckReport broken = h.check(1);
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_TRUE(broken.lines.isEmpty());
    EXPECT_TRUE(broken.failure.contains(QStringLiteral("楽曲番号とフォルダが一致しません")))
        << broken.failure.toStdString();
}

TEST(SetlistCheck, CommandPrintsLinesWithLfOrTheFailureAndRefusesExtraArguments)
{
    CheckHome h;
    h.setlist(QStringLiteral("play(100005)\r\nprint(2,0,ようこそ)\r\n"));
    QString out, err;
    {
        // The streams end with this block, so everything written to them has reached out and err
        // before the checks below.
        QTextStream o(&out), e(&err);
        EXPECT_EQ(runCheckSetlistCommand({}, {h.home.path(), vemo::platform::StartMode::Scan, 0}, o, e), 0);
    }
    EXPECT_EQ(out, QStringLiteral("1\tplay 100005 Opening\n2\tprint 1000 t=2 c=0 ようこそ\n"));
    EXPECT_TRUE(err.isEmpty());

    out.clear();
    {
        QTextStream o(&out), e(&err);
        // A wrong argument gives 2, apart from the 1 of a failed check, and leaves out empty
        // although the setlist itself is good.
        EXPECT_EQ(runCheckSetlistCommand({"extra"}, {h.home.path(), vemo::platform::StartMode::Scan, 0}, o, e), 2);
    }
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.contains("extra"));

    err.clear();
    // The setlist does not name this song, yet its number, outside 100000-899999, stops the scan
    // and so the check.
    h.home.write("movies/Anime/[950000]Wrong.mp4", "v");  // the scan fails on its number
    {
        QTextStream o(&out), e(&err);
        EXPECT_EQ(runCheckSetlistCommand({}, {h.home.path(), vemo::platform::StartMode::Scan, 0}, o, e), 1);
    }
    EXPECT_TRUE(out.isEmpty());
    EXPECT_TRUE(err.contains(QStringLiteral("楽曲番号は100000-899999の範囲で決めてください"))) << err.toStdString();
    EXPECT_FALSE(err.contains(u'\r'));
}

// Windows reads every byte below 0x80 as the same character, also in a file whose Japanese text is
// CP932: check-setlist and the show's own loading see 0x1A, 0x1C and 0x7F as U+001A, U+001C and
// U+007F (the converter's table used to turn them round).
TEST(SetlistCheck, ControlBytesReadAsWindowsReadsThem)
{
    CheckHome h;
    // Written as raw bytes, not through encodeText, to fix exactly what is in the file. A hex
    // escape runs on over following hex digits, so each one here is followed by another escape or
    // a character that is no hex digit.
    h.home.write("system/setlist.txt", QByteArray("print(3,0,\x8B\xC8[\x1A|\x1C|\x7F])\r\nplay(100005)\r\n"));
    const QString text = QStringLiteral("曲[") + QChar(0x1A) + u'|' + QChar(0x1C) + u'|' + QChar(0x7F) + u']';

    const SetlistCheckReport r = h.check();
    ASSERT_EQ(r.lines.size(), 2) << r.lines.join('\n').toStdString();
    EXPECT_EQ(r.lines[0], QStringLiteral("1\tprint 1000 t=3 c=0 ") + text);

    // An empty catalogue and an empty callback are enough, because only the text in the plan is
    // compared.
    vemo::catalogue::SongCatalogue catalogue;
    const SetlistLoadOutcome loaded = loadSetlist(h.home.path(), catalogue, {});
    ASSERT_TRUE(loaded.loaded) << loaded.error.toStdString();
    ASSERT_FALSE(loaded.plan.steps.empty());
    EXPECT_EQ(loaded.plan.steps[0].command.text, text);
}
