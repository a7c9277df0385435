/*
 * Follows a setlist from its text to the queue. parseSetlistLine turns a line into a command whose
 * fields are still text, planSetlist numbers the commands and makes steps of them, and
 * applySetlistStep writes a step into the catalogue. loadSetlist does this for system/setlist.txt
 * and passes the six-digit text of the steps to a callback, for which RecordingQueue plays the
 * queue in these tests. The order matters there: a step must be written before its number is
 * typed, and typed before the next step is written, because start lines share catalogue numbers.
 */
#include <gtest/gtest.h>

#include "catalogue/SongCatalogue.h"
#include "platform/TextCodec.h"
#include "show/Setlist.h"
#include "show/SetlistQueueRule.h"
#include "support/TestSupport.h"
#include "support/Printing.h"

using namespace vemo::show;
using vemo::catalogue::SongCatalogue;
using K = SetlistCommandKind;

namespace {

// One line and the command expected from it. A field the command does not have is expected empty,
// and the numbers are compared as text, so that "07" keeps its zero.
struct LineCase {
    const char* line;
    K kind;
    const char* number;
    const char* seconds;
    const char* colour;
    const char* hour;
    const char* minute;
    const char* text;
};

}  // namespace

TEST(SetlistParser, EveryCommandFormAndTheLinesAroundThem)
{
    // The pattern fixes the form: six digits for a song, one for a colour, two each for hour and
    // minute, at least one for the seconds, and at least one character for a title, text or music
    // file. A miss in any of these makes the line no command. Where several commands stand in one
    // line, play goes before print and print before start, whatever their order in the line.
    const LineCase cases[] = {
        {"play(123456)", K::Play, "123456", "", "", "", "", ""},
        {"PLAY(123456)", K::Play, "123456", "", "", "", "", ""},
        {"opening: play(123456) first", K::Play, "123456", "", "", "", "", ""},
        {"play(123456,Opening (TV size), live)", K::PlayTitled, "123456", "", "", "", "", "Opening (TV size), live"},
        {"Play(654321,x)", K::PlayTitled, "654321", "", "", "", "", "x"},
        {"print(5,2,hello)", K::Print, "", "5", "2", "", "", "hello"},
        {"print(12,0,Hello, (world)!\\nsee you)", K::Print, "", "12", "0", "", "", "Hello, (world)!\\nsee you"},
        {"print(0,1,zero)", K::Print, "", "0", "1", "", "", "zero"},
        // Text around the command is no part of the shown text.
        {"-- PRINT(3,1,Hello) --", K::Print, "", "3", "1", "", "", "Hello"},
        {"start(18:30)", K::Start, "", "", "", "18", "30", ""},
        {"Start(07:05,music\\wait.mp3)", K::StartMusic, "", "", "", "07", "05", "music\\wait.mp3"},
        // The first row of the table that matches gives the command...
        {"print(3,1,x) play(123456)", K::Play, "123456", "", "", "", "", ""},
        {"start(10:00) print(3,1,x)", K::Print, "", "3", "1", "", "", "x"},
        // ... and its first occurrence the fields; a print text runs to the last ")".
        {"start(09:00)start(10:00)", K::Start, "", "", "", "09", "00", ""},
        {"print(3,1,a)print(5,2,b)", K::Print, "", "3", "1", "", "", "a)print(5,2,b"},
        {"play(111111)play(222222)", K::Play, "111111", "", "", "", "", ""},
        // No command.
        {"", K::None, "", "", "", "", "", ""},
        {"hello", K::None, "", "", "", "", "", ""},
        {"play(12345)", K::None, "", "", "", "", "", ""},
        {"play(123456,)", K::None, "", "", "", "", "", ""},
        {"print(3,12,x)", K::None, "", "", "", "", "", ""},
        {"print(,1,x)", K::None, "", "", "", "", "", ""},
        {"start(9:00)", K::None, "", "", "", "", "", ""},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const SetlistCommand cmd = parseSetlistLine(QString::fromUtf8(c.line));
        EXPECT_EQ(cmd.kind, c.kind);
        EXPECT_EQ(cmd.number, QString::fromUtf8(c.number));
        EXPECT_EQ(cmd.seconds, QString::fromUtf8(c.seconds));
        EXPECT_EQ(cmd.colour, QString::fromUtf8(c.colour));
        EXPECT_EQ(cmd.hour, QString::fromUtf8(c.hour));
        EXPECT_EQ(cmd.minute, QString::fromUtf8(c.minute));
        EXPECT_EQ(cmd.text, QString::fromUtf8(c.text));
    }
}

TEST(SetlistParser, OddLinesReadAsTheyAlwaysHave)
{
    // The fields come from every match of the command's pattern in the line, joined: the number,
    // times and colour from the first, a text from the first match's text to the last match's
    // ")". A lone surrogate is kept.
    const QString cr = QStringLiteral("\r");
    const QString lf = QStringLiteral("\n");
    // Half of a surrogate pair has no valid UTF-8 form, so this table holds QString where the one
    // above has const char*.
    const QString lone = QString(QChar(0xD800));
    const struct {
        // Trace of print(3,1,a), LF, x print(5,2,b): the LF makes two matches, and only the
        // matched parts are joined. Seconds 3 and colour 1 come from the first; the text starts at
        // its "a" and ends before the last ")", giving a)print(5,2,b without the LF and the "x ".
        // With a CR in place of the LF there is a single match, and the CR stays in the text.
        QString line;
        SetlistCommand command;
    } cases[] = {
        // A text holds a CR; an LF (which no line of a file holds) ends a match, and the text
        // runs on through the next match all the same.
        {"play(123456,a)" + cr + "play(654321,b)", {K::PlayTitled, "123456", "", "", "", "", "a)" + cr + "play(654321,b"}},
        {"play(123456,a)" + lf + "play(654321,b)", {K::PlayTitled, "123456", "", "", "", "", "a)play(654321,b"}},
        {"print(3,1,a)" + lf + "x print(5,2,b)", {K::Print, "", "3", "1", "", "", "a)print(5,2,b"}},
        {"start(10:00,a)" + lf + "start(11:00,b)", {K::StartMusic, "", "", "", "10", "00", "a)start(11:00,b"}},
        {"play(123456)" + lf + "play(654321)", {K::Play, "123456", "", "", "", "", ""}},
        {"play(123456," + lone + "x)", {K::PlayTitled, "123456", "", "", "", "", lone + "x"}},
        {"print(3,1," + lone + ")", {K::Print, "", "3", "1", "", "", lone}},
        {"print(007,9,))", {K::Print, "", "007", "9", "", "", ")"}},
        {"print(3,1,print(5,x)", {K::Print, "", "3", "1", "", "", "print(5,x"}},
        {"print(99999999999999999999,5,t)", {K::Print, "", "99999999999999999999", "5", "", "", "t"}},
        {"PRINT(3,1,Äb)", {K::Print, "", "3", "1", "", "", QStringLiteral("Äb")}},
        {"play(123456,)x)", {K::PlayTitled, "123456", "", "", "", "", ")x"}},
        {"xplay(123456)y", {K::Play, "123456", "", "", "", "", ""}},
        {"start(24:99)", {K::Start, "", "", "", "24", "99", ""}},
        {"start(10:00)(11:00)", {K::Start, "", "", "", "10", "00", ""}},
        {"start(10:00,x) start(11:00,y)", {K::StartMusic, "", "", "", "10", "00", "x) start(11:00,y"}},
        {QStringLiteral("play(１２３４５６)"), {K::None, "", "", "", "", "", ""}},
        {QStringLiteral("ＰＬＡＹ(123456)"), {K::None, "", "", "", "", "", ""}},
        {"play(1234567)", {K::None, "", "", "", "", "", ""}},
        {"print(1,1,a", {K::None, "", "", "", "", "", ""}},
        {"start(10:00,)", {K::None, "", "", "", "", "", ""}},
        {"play (123456)", {K::None, "", "", "", "", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // The parser checks form and not value: 24:99 and seconds of twenty digits pass as text,
        // while full-width digits or a blank before the bracket do not match.
        EXPECT_EQ(parseSetlistLine(c.line), c.command);
    }
}

TEST(SetlistParser, PlanNumbersPrintsAndStartsAndTypesSixDigits)
{
    const QStringList lines{
        "play(123456)", "comment", "print(5,2,a)", "play(234567,New title)", "print(0,9,b)",
        "start(18:30)", "start(19:45,wait.mp3)", "start(20:00)",
    };
    const SetlistPlan plan = planSetlist(lines);
    // Eight lines give seven steps: the comment makes none, but it still counts in lineIndex,
    // which starts at 0.
    ASSERT_EQ(plan.steps.size(), 7u);
    struct Expect {
        int line;
        SetlistStep::Write write;
        int entry;
        QString tag, detail, file, reserve;
    };
    using W = SetlistStep::Write;
    // Prints count up from 1000 in the order of the lines. Starts do not count: 1101 is any start
    // without music and 1102 any with it, so the first and the last start share 1101. A plain play
    // writes nothing to the catalogue and just types its number. The typed text is filled to six
    // digits, 1000 becoming "001000".
    const Expect expected[] = {
        {0, W::None, 0, "", "", "", "123456"},
        {2, W::Entry, 1000, "5", "2", "a", "001000"},
        {3, W::Title, 234567, "", "", "", "234567"},
        {4, W::Entry, 1001, "0", "9", "b", "001001"},
        {5, W::Entry, 1101, "18", "30", "", "001101"},
        {6, W::Entry, 1102, "19", "45", "wait.mp3", "001102"},
        {7, W::Entry, 1101, "20", "00", "", "001101"},
    };
    for (size_t i = 0; i < plan.steps.size(); ++i) {
        SCOPED_TRACE(i);
        const SetlistStep& s = plan.steps[i];
        EXPECT_EQ(s.lineIndex, expected[i].line);
        EXPECT_EQ(s.write, expected[i].write);
        EXPECT_EQ(s.entryNumber, expected[i].entry);
        // Tag, detail and file are compared for Entry steps alone; a Title step brings a new title
        // and no other values.
        if (s.write == W::Entry) {
            EXPECT_EQ(s.tag, expected[i].tag);
            EXPECT_EQ(s.detail, expected[i].detail);
            EXPECT_EQ(s.file, expected[i].file);
        }
        EXPECT_EQ(s.reserveText, expected[i].reserve);
    }
    EXPECT_EQ(plan.steps[1].title, "SETLIST-PRINT");
    EXPECT_EQ(plan.steps[2].title, "New title");
    EXPECT_EQ(plan.steps[4].title, "SETLIST-START");
}

TEST(SetlistParser, ReadsAtMost101LinesAndThe101stPrintIs1100)
{
    QStringList lines;
    for (int i = 0; i < 103; ++i)
        lines << QStringLiteral("print(1,0,line %1)").arg(i + 1);
    const SetlistPlan plan = planSetlist(lines);
    EXPECT_EQ(plan.lines.size(), 101);
    EXPECT_EQ(plan.ignoredLines, 2);
    ASSERT_EQ(plan.steps.size(), 101u);
    EXPECT_EQ(plan.steps[99].entryNumber, 1099);
    EXPECT_EQ(plan.steps[100].entryNumber, 1100);
    EXPECT_EQ(plan.steps[100].reserveText, "001100");
    // The arguments are the number, whether the catalogue holds it, and how many entries wait.
    // Even with an empty queue 1100 is ignored, so the plan may number a 101st print but the queue
    // does not take it.
    EXPECT_EQ(queueVerdict(1099, true, 0), QueueVerdict::Accepted);
    EXPECT_EQ(queueVerdict(1100, true, 0), QueueVerdict::Ignored);
}

TEST(SetlistParser, PlayTitleIsStoredOnlyForSongNumbers)
{
    SongCatalogue cat;
    cat.store(123456, "Old", "tag", "detail", "old.mp4");
    cat.store(1000, "SETLIST-PRINT", "3", "0", "text");
    // The titles for 900000 and 950000 lie above the song numbers and 001000 lies below them, so
    // these three write nothing. Without this limit the last one would overwrite the print entry
    // stored under 1000.
    for (const char* line : {"play(123456,New)", "play(950000,Beyond)", "play(900000,Edge)",
                             "play(001000,Mine)", "play(777777,Fileless)"}) {
        for (const SetlistStep& s : planSetlist({QString::fromUtf8(line)}).steps)
            applySetlistStep(s, cat);
    }
    EXPECT_EQ(cat.title(123456), "New");
    // A new title leaves the tag and the file of the song as they were.
    EXPECT_EQ(cat.fileName(123456), "old.mp4");
    EXPECT_EQ(cat.tag(123456), "tag");
    EXPECT_FALSE(cat.occupied(950000));
    EXPECT_FALSE(cat.occupied(900000));
    EXPECT_EQ(cat.title(1000), "SETLIST-PRINT");
    // A title without a song file still makes the number reservable.
    EXPECT_EQ(cat.title(777777), "Fileless");
}

TEST(SetlistParser, ColoursMatchTheirRgbForms)
{
    const unsigned rgb[10] = {0xFFFFFF, 0xFF0000, 0x0000FF, 0xFFFF00, 0xFF8000,
                              0x00FF00, 0x00FFFF, 0xFFC0C0, 0xFF00FF, 0xC0C0C0};
    for (int c = 0; c < 10; ++c) {
        // The table is in RGB order, while the setlist colours have red in the low byte. Colour 4,
        // 0xFF8000, has r = 255, g = 128 and b = 0, which makes 255 + 128 * 256 = 33023.
        const unsigned r = rgb[c] >> 16, g = (rgb[c] >> 8) & 0xFF, b = rgb[c] & 0xFF;
        EXPECT_EQ(setlistColours()[size_t(c)], r | (g << 8) | (b << 16)) << c;
        EXPECT_EQ(setlistColour(QString::number(c)), setlistColours()[size_t(c)]);
    }
    // Text that is no number falls back to white, the same as colour 0.
    EXPECT_EQ(setlistColour("x"), 16777215u);
}

namespace {

// The queue as far as loading needs it: what Process_Input copies from the catalogue.
struct RecordingQueue {
    // Not owned, and must be set before the first call, which reads through it.
    const SongCatalogue* cat = nullptr;
    // Holds every text passed in, refused ones included, so that it can be told apart from what
    // the queue accepted.
    QStringList typed;
    QStringList entries;  // number, title, tag, detail, file of every accepted reservation
    void operator()(const QString& text)
    {
        typed << text;
        const int n = text.toInt();
        // Nothing leaves this queue, so the number of entries is also the number waiting. The
        // values are copied out of the catalogue at this moment, since a later step may store
        // others under the same number.
        if (queueVerdict(n, cat->occupied(n), int(entries.size())) == QueueVerdict::Accepted)
            entries << QStringList{QString::number(n), cat->title(n), cat->tag(n), cat->detail(n),
                                   cat->fileName(n)}
                           .join('|');
    }
};

}  // namespace

TEST(SetlistLoading, StartLinesSharingANumberKeepTheirOwnTimes)
{
    vemo::test::TempHome home;
    home.write("system/setlist.txt",
               vemo::platform::encodeText(QStringLiteral("start(18:00)\r\nplay(123456,開幕)\r\nplay(222222)\r\n"
                                                         "start(19:30)\r\nprint(4,3,お待たせ)\r\n")));
    SongCatalogue cat;
    cat.store(123456, "Song", "", "", "song.mp4");
    RecordingQueue queue;
    queue.cat = &cat;
    // std::ref makes the calls reach this very object; a copy of it would collect the lists and
    // leave these empty.
    const SetlistLoadOutcome out = loadSetlist(home.path(), cat, std::ref(queue));
    EXPECT_TRUE(out.loaded);
    EXPECT_EQ(out.plan.lines.size(), 5);
    EXPECT_EQ(queue.typed, (QStringList{"001101", "123456", "222222", "001101", "001000"}));
    // Song 222222 was typed but is not in the catalogue, so it is missing here. The two 1101
    // entries have 18:00 and 19:30; if all steps were written before the first was typed, both
    // would read 19:30.
    EXPECT_EQ(queue.entries, (QStringList{
                                 "1101|SETLIST-START|18|00|",
                                 QStringLiteral("123456|開幕|||song.mp4"),
                                 "1101|SETLIST-START|19|30|",
                                 QStringLiteral("1000|SETLIST-PRINT|4|3|お待たせ"),
                             }));
    // The catalogue keeps the last start line's values.
    EXPECT_EQ(cat.tag(1101), "19");
}

TEST(SetlistLoading, MissingFileLoadsNothingAndEmptyFileStillLoads)
{
    vemo::test::TempHome home;
    SongCatalogue cat;
    int calls = 0;
    auto count = [&](const QString&) { ++calls; };
    // No file means not loaded, whereas an empty file counts as loaded with no commands. The
    // callback runs in neither case, so the count of 0 at the end covers both.
    EXPECT_FALSE(loadSetlist(home.path(), cat, count).loaded);
    home.write("system/setlist.txt", "");
    const SetlistLoadOutcome out = loadSetlist(home.path(), cat, count);
    EXPECT_TRUE(out.loaded);
    EXPECT_TRUE(out.error.isEmpty());
    EXPECT_EQ(calls, 0);
}

TEST(SetlistLoading, MusicPathsStartAtTheApplicationFolder)
{
    EXPECT_EQ(setlistMusicPath("/app", "music\\wait.mp3"), "/app/music/wait.mp3");
    EXPECT_EQ(setlistMusicPath("/app", "wait.mp3"), "/app/wait.mp3");
    EXPECT_EQ(setlistMusicPath("/app", "/srv/wait.mp3"), "/srv/wait.mp3");
    // An empty path stays empty and does not turn into the application folder, so a start without
    // music has no file to play.
    EXPECT_EQ(setlistMusicPath("/app", ""), "");
}
