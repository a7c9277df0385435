// The files the areas share: the queue snapshot pr_list.db, the request files, the start mode's
// choice of catalogue.
#include <gtest/gtest.h>

#include <climits>

#include "platform/QueueSnapshot.h"
#include "platform/RequestFiles.h"
#include "platform/RequestNote.h"
#include "platform/SettingsEntries.h"
#include "platform/SetlistLine.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "support/TestSupport.h"

using namespace vemo::platform;

namespace {

// The UTF-8 byte order mark, expected at the front of a file whose text does not fit CP932.
const QByteArray kBom("\xEF\xBB\xBF");

// Each row goes both ways in memory and then through a real file, so writer and reader are held to
// the same bytes and not merely to agreeing with each other.
TEST(QueueSnapshot, WritesTheLinesTheShowHasAlwaysWrittenAndReadsThemBack)
{
    // The bytes are spelled out: CP932 whenever the whole text fits it, else UTF-8 with a mark.
    const struct {
        const char* what;
        std::vector<SnapshotEntry> entries;
        QByteArray bytes;
    } cases[] = {
        {"empty queue", {}, ""},
        {"a free slot 0", {{0, "", "", "", ""}}, "0////\r\n"},
        {"Japanese in CP932",
         {{100001, QStringLiteral("夜に駆ける"), "POP", "TV", QStringLiteral("山田")}, {100002, "b", "", "", ""}},
         "100001/\x96\xE9\x82\xC9\x8B\xEC\x82\xAF\x82\xE9/POP/TV/\x8E\x52\x93\x63\r\n100002/b///\r\n"},
        {"a name outside CP932 turns the whole file to UTF-8",
         {{100001, QStringLiteral("夜"), "", "", ""}, {100003, "c", "", "", QStringLiteral("Pokémon")}},
         kBom + QStringLiteral("100001/夜///\r\n100003/c///Pokémon\r\n").toUtf8()},
        {"setlist text entry", {{1000, "SETLIST-PRINT", "5", "1", ""}}, "1000/SETLIST-PRINT/5/1/\r\n"},
        {"a name holding slashes", {{100004, "d", "", "", "a/b//c"}}, "100004/d///a/b//c\r\n"},
    };
    vemo::test::TempHome home;
    // The snapshot's path lies inside this folder, so it is made before the first write.
    home.mkdir("online");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(snapshotBytes(c.entries), c.bytes);
        // The reader gets only the bytes and has to tell the encoding from them. The name is the
        // last field and takes the rest of the line after the fourth slash, so "a/b//c" comes back
        // whole.
        EXPECT_EQ(readSnapshot(c.bytes), c.entries);
        const QString path = snapshotPath(home.path("online"));
        ASSERT_TRUE(writeSnapshot(path, c.entries).ok());
        EXPECT_EQ(readBytes(path).value(), c.bytes);
    }
    EXPECT_EQ(snapshotPath("/x/online"), QStringLiteral("/x/online/pr_list.db"));
}

TEST(QueueSnapshot, ReadsOddFilesLineByLine)
{
    // Lines with fewer than four slashes are skipped; a number that does not read is 0; LF alone
    // ends a line too.
    const std::vector<SnapshotEntry> read =
        readSnapshot("garbage\r\n1/2/3\r\nx/a/b/c/\n100001/t/g/d/n/m\r\n\r\n");
    // "garbage", "1/2/3" with its two slashes and the blank line drop out. "x" becomes number 0
    // with an empty name, and in the last entry everything after the fourth slash is the name,
    // which gives "n/m".
    const std::vector<SnapshotEntry> expected{{0, "a", "b", "c", ""}, {100001, "t", "g", "d", "n/m"}};
    EXPECT_EQ(read, expected);
}

TEST(QueueSnapshot, TheNameIsTheNoteWithoutItsHeadAndClosingBracket)
{
    const struct {
        QString note;
        // Five characters go from the front, the length of " (予約：", and one from the end, whatever
        // they are. "1234567" leaves "6", an unclosed note loses the last letter of its name, and
        // six characters or fewer leave nothing.
        QString name;      // the snapshot's cut
        // Both the head and the closing bracket must be there. Only the final bracket is taken
        // off, so "a) b" keeps the one inside it.
        QString reserver;  // the strict reading: only a note reserverNote wrote
    } cases[] = {
        {QString(), QString(), QString()},
        {QStringLiteral(" (予約：山田)"), QStringLiteral("山田"), QStringLiteral("山田")},
        {QStringLiteral(" (予約：)"), QString(), QString()},
        {QStringLiteral(" (予約：a) b)"), QStringLiteral("a) b"), QStringLiteral("a) b")},
        // Notes of another form are cut all the same by the snapshot, and give no reserver.
        {QStringLiteral("abc"), QString(), QString()},
        {QStringLiteral("123456"), QString(), QString()},
        {QStringLiteral("1234567"), QStringLiteral("6"), QString()},
        {QStringLiteral(" (予約：山田"), QStringLiteral("山"), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(snapshotName(c.note), c.name) << c.note.toStdString();
        EXPECT_EQ(reserverName(c.note), c.reserver) << c.note.toStdString();
    }
    // Slashes and brackets in a name need no escaping: the cut goes by position, so the name comes
    // back as it went in, also when it is empty.
    for (const QString& name : {QString(), QStringLiteral("山田 太郎"), QStringLiteral("a/b"), QStringLiteral("x)")})
        EXPECT_EQ(snapshotName(reserverNote(name)), name) << name.toStdString();
    EXPECT_EQ(reserverNote(QStringLiteral("山田")), QStringLiteral(" (予約：山田)"));
}

TEST(RequestFiles, TheWrittenLineGivesTheShowItsFieldsBack)
{
    const struct {
        int number;
        QString name;
        // The encoding follows the same rule as the snapshot's. The last two rows hold a character
        // the encoder does not place in CP932, so those files begin with the mark.
        QByteArray bytes;
    } cases[] = {
        {123456, QStringLiteral("山田, 太郎"), "123456,\"\x8E\x52\x93\x63, \x91\xBE\x98\x59\"\r\n"},
        {100001, QString(), "100001,\"\"\r\n"},
        {100002, QStringLiteral("  spaced  "), "100002,\"  spaced  \"\r\n"},
        {100003, QStringLiteral("Pokémon"), kBom + QByteArray("100003,\"Pok\xC3\xA9mon\"\r\n")},
        {100004, QStringLiteral("〜"), kBom + QStringLiteral("100004,\"〜\"\r\n").toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QByteArray bytes = addSongBytes(c.number, c.name);
        EXPECT_EQ(bytes, c.bytes);
        // The quotes keep the name one field: "山田, 太郎" has a comma and still gives two fields in
        // all, and the spaces around "spaced" are not trimmed.
        EXPECT_EQ(requestFileFields(bytes), (QStringList{QString::number(c.number), c.name}));
    }
    // Both parts are numbers here, so nothing is quoted.
    EXPECT_EQ(changeSongBytes(3, 1), "3,1\r\n");
    EXPECT_EQ(requestFileFields(changeSongBytes(99, 0)), (QStringList{"99", "0"}));
    // Only the first line counts; a file without a line has no fields.
    EXPECT_EQ(requestFileFields("5,1\r\n6,0\r\n"), (QStringList{"5", "1"}));
    // An empty file gives no list at all, which a caller can tell from a line whose fields are
    // empty.
    EXPECT_EQ(requestFileFields(""), std::nullopt);
    // The names are spelled out, so changing either constant fails here.
    EXPECT_EQ(kAddSongFile, QStringLiteral("add_song.tmp"));
    EXPECT_EQ(kChangeSongFile, QStringLiteral("change_song.tmp"));
}

TEST(RequestNote, IsReadOnlyBesideTheRequestItWasWrittenFor)
{
    const QByteArray request = addSongBytes(123456, QStringLiteral("山田"));
    const RequestNoteFields fields{{"guest", "g-7f3a"}, {"key", "+2"}, {"name", QStringLiteral("山田\r\n太郎\t")}};
    const QByteArray note = requestNoteBytes(request, fields);
    EXPECT_TRUE(note.startsWith("vemo-request-note=1\r\nfor="));
    // A line break in a value cannot start a key of its own.
    const RequestNoteFields expected{{"guest", "g-7f3a"}, {"key", "+2"}, {"name", QStringLiteral("山田  太郎 ")}};
    EXPECT_EQ(readRequestNote(note, request), expected);

    // Beside another request (an earlier one's note left over, or a request of another front end)
    // the note says nothing; nor does a note of another version or no note at all.
    EXPECT_EQ(readRequestNote(note, addSongBytes(123456, QStringLiteral("山本"))), std::nullopt);
    QByteArray newer = note;
    newer.replace("vemo-request-note=1", "vemo-request-note=2");
    EXPECT_EQ(readRequestNote(newer, request), std::nullopt);
    EXPECT_EQ(readRequestNote("", request), std::nullopt);
    EXPECT_EQ(readRequestNote("vemo-request-note=1\r\nkey=+2\r\n", request), std::nullopt);

    // Keys outside the note's alphabet, and the binding key itself, are not taken from the caller.
    const QByteArray odd = requestNoteBytes(request, {{"Bad Key", "x"}, {"for", "0000"}, {"track", "2"}});
    EXPECT_EQ(readRequestNote(odd, request), (RequestNoteFields{{"track", "2"}}));
    EXPECT_EQ(requestNotePath(QStringLiteral("/w/add_song.tmp")), QStringLiteral("/w/add_song.tmp.vemo"));
}

TEST(SetlistLines, EveryCommandWrittenReadsBackAsItWasWritten)
{
    using K = SetlistCommandKind;
    const struct {
        SetlistCommand command;
        const char* line;
    } cases[] = {
        {{K::Play, "123456", "", "", "", "", ""}, "play(123456)"},
        {{K::PlayTitled, "100001", "", "", "", "", QStringLiteral("夜に駆ける (TV), live")}, "play(100001,夜に駆ける (TV), live)"},
        {{K::PlayTitled, "100001", "", "", "", "", "a)b)"}, "play(100001,a)b))"},
        {{K::Print, "", "12", "3", "", "", QStringLiteral("ようこそ, (みなさん)!")}, "print(12,3,ようこそ, (みなさん)!)"},
        {{K::Print, "", "007", "0", "", "", ")"}, "print(007,0,))"},
        {{K::Start, "", "", "", "18", "30", ""}, "start(18:30)"},
        {{K::StartMusic, "", "", "", "07", "05", "music\\待ち.mp3"}, "start(07:05,music\\待ち.mp3)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(setlistLineText(c.command), QString::fromUtf8(c.line));
        EXPECT_EQ(parseSetlistLine(QString::fromUtf8(c.line)), c.command);
    }
    // The parts as typed, also where the show would not read them.
    EXPECT_EQ(playLine(" 123456 "), QStringLiteral("play( 123456 )"));
    EXPECT_EQ(playLine("123456", ""), QStringLiteral("play(123456,)"));
    EXPECT_EQ(startLine("9:5"), QStringLiteral("start(9:5)"));
    EXPECT_EQ(setlistLineText({}), QString());
}

// One settings text decides the mode, and the mode together with whether there is a database
// decides the catalogue.
TEST(StartMode, TheEntryChoosesTheCatalogueForEveryReader)
{
    using S = CatalogueSource;
    const struct {
        const char* text;
        // The number is read from the front of the text and cut to a whole one: "0.9" and "abc"
        // give 0, " 1", "1x" and "1.5" give 1. A number too large for an int ends as Other.
        StartMode mode;
        // Only the Database mode depends on the database, falling back to a scan without one.
        // Other gives no catalogue in either case.
        S withDatabase, withoutDatabase;
        // This test compares the text itself, so " 1" and "1.5" fail it although they select the
        // Database mode.
        bool exactlyOne;  // the library manager's test when its window opens
    } cases[] = {
        {"0", StartMode::Scan, S::Scan, S::Scan, false},
        {"", StartMode::Scan, S::Scan, S::Scan, false},
        {"abc", StartMode::Scan, S::Scan, S::Scan, false},
        {"0.9", StartMode::Scan, S::Scan, S::Scan, false},
        {"1", StartMode::Database, S::Database, S::Scan, true},
        {" 1", StartMode::Database, S::Database, S::Scan, false},
        {"1x", StartMode::Database, S::Database, S::Scan, false},
        {"1.5", StartMode::Database, S::Database, S::Scan, false},
        {"2", StartMode::Other, S::None, S::None, false},
        {"-1", StartMode::Other, S::None, S::None, false},
        {"99999999999", StartMode::Other, S::None, S::None, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Only entry 3 answers and the rest read as empty, so a start mode taken from another
        // entry would fail the rows that are not Scan.
        const SettingsEntries entries([&c](int n) { return n == 3 ? QString::fromUtf8(c.text) : QString(); });
        EXPECT_EQ(entries.startMode(), c.mode);
        EXPECT_EQ(catalogueSource(entries.startMode(), true), c.withDatabase);
        EXPECT_EQ(catalogueSource(entries.startMode(), false), c.withoutDatabase);
        EXPECT_EQ(entries.startModeIsExactlyDatabase(), c.exactlyOne);
    }
    EXPECT_EQ(startModeOf(INT_MIN), StartMode::Other);
}

}  // namespace
