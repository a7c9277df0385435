/*
 * Checks the functions under the setlist editor without opening a window: building a command line,
 * placing it in the text and moving the text to and from disk. A builder returns either the
 * finished line or nullopt when the input is refused. A finished line would go to insertionAt,
 * whose result applyInsertion turns into the new text. Loading and saving are tested as a pair,
 * because one drops the final line break that the other adds.
 */
#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "setlist/SetlistEditing.h"
#include "support/TestSupport.h"

using namespace vemo::setlist;
using vemo::test::TempHome;

TEST(SetlistCommands, Play)
{
    // The limit of 100000 applies to the value, not to the digit count: 0123456 counts as 123456
    // and passes with its zero kept, while 099999 has six digits and is refused.
    const struct {
        const char* number;
        const char* title;
        std::optional<QString> line;
    } cases[] = {
        {"123456", "", "play(123456)"},
        {"123456", "ABC", "play(123456,ABC)"},
        {"100000", "", "play(100000)"},
        {"1234567", "", "play(1234567)"},       // written as typed; the show decides
        {"0123456", "", "play(0123456)"},
        {"99999", "", std::nullopt},
        {"099999", "", std::nullopt},
        {"000000", "", std::nullopt},
        {"", "ABC", std::nullopt},
        {"abc", "", std::nullopt},
        {"12345a", "", std::nullopt},
        {"123456.5", "", std::nullopt},
        {"-123456", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(playCommand(QString::fromUtf8(c.number), QString::fromUtf8(c.title)), c.line) << c.number;
}

TEST(SetlistCommands, PrintAndStart)
{
    EXPECT_EQ(printCommand("hello", "5", 2), "print(5,2,hello)");
    // The backslash and the n are two plain characters here, not a line break, and must come
    // through unchanged so that the command stays on one line.
    EXPECT_EQ(printCommand(QStringLiteral("ようこそ\\n[tj]"), "90", 9), QStringLiteral("print(90,9,ようこそ\\n[tj])"));
    // The time goes in as typed; only its leading number is judged.
    EXPECT_EQ(printCommand("a,b", "5s", 0), "print(5s,0,a,b)");
    EXPECT_EQ(printCommand("x", "0.5", 1), "print(0.5,1,x)");
    for (const char* time : {"0", "", "abc", "-3", "0.0", " "})
        EXPECT_EQ(printCommand("hello", time, 0), std::nullopt) << time;
    EXPECT_EQ(printCommand("", "5", 0), std::nullopt);

    EXPECT_EQ(startCommand("18:30"), "start(18:30)");
    // The start time is not checked for range; only an empty one is refused.
    EXPECT_EQ(startCommand("25:99"), "start(25:99)");
    EXPECT_EQ(startCommand(""), std::nullopt);
}

TEST(SetlistCommands, InsertionAtTheCaret)
{
    const struct {
        const char* text;
        qsizetype caret;
        const char* result;
        // Caret plus the line's length plus one for its break: caret 2 with "L" gives 2 + 1 + 1 =
        // 4.
        qsizetype caretAfter;
    } cases[] = {
        {"", 0, "L\n", 2},
        {"a\nb", 0, "L\na\nb", 2},
        {"a\nb", 2, "a\nL\nb", 4},
        {"a\nb", 3, "a\nbL\n", 5},     // at the very end without a final line break
        {"ab\ncd", 1, "aL\nb\ncd", 3},  // in the middle of a line: the line is split
    };
    for (const auto& c : cases) {
        // The insertion is worked out from the caret alone, without the text, so it cannot move to
        // a line boundary.
        const Insertion ins = insertionAt(c.caret, "L");
        EXPECT_EQ(applyInsertion(c.text, ins), c.result) << c.text << " @" << c.caret;
        EXPECT_EQ(ins.caretAfter, c.caretAfter);
    }
}

TEST(SetlistFile, LoadsLinesAndSavesWithOneFinalLineBreak)
{
    TempHome home;
    const struct {
        QByteArray file;
        QString text;
        // Saving adds one CRLF to whatever the text holds and loading takes one away, so an empty
        // last line survives: "a\r\n\r\n" loads as "a\n" and is saved as the same bytes.
        QByteArray saved;
    } cases[] = {
        {"", "", "\r\n"},
        {"a\r\nb", "a\nb", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\nb", "a\r\nb\r\n"},
        {"a\r\n\r\n", "a\n", "a\r\n\r\n"},
        {"a\nb\rc", "a\nb\nc", "a\r\nb\r\nc\r\n"},
        {vemo::platform::encodeCp932(QStringLiteral("play(123456,夏の歌)\r\n")), QStringLiteral("play(123456,夏の歌)"),
         vemo::platform::encodeCp932(QStringLiteral("play(123456,夏の歌)\r\n"))},
    };
    for (const auto& c : cases) {
        home.write("system/setlist.txt", c.file);
        auto text = loadSetlistText(home.path("system/setlist.txt"));
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(*text, c.text) << c.file.toStdString();
        ASSERT_TRUE(saveSetlistText(home.path("system/setlist.txt"), *text).ok());
        EXPECT_EQ(home.read("system/setlist.txt"), c.saved) << c.file.toStdString();
    }

    // A missing file counts as an empty setlist, so a first start needs no special case.
    auto missing = loadSetlistText(home.path("system/none.txt"));
    ASSERT_TRUE(missing.ok());
    EXPECT_EQ(*missing, "");
    // Saving creates the folder when it is missing.
    ASSERT_TRUE(saveSetlistText(home.path("new/setlist.txt"), "x").ok());
    EXPECT_EQ(home.read("new/setlist.txt"), "x\r\n");
    // A file that cannot be read is an error, not an empty setlist.
    home.mkdir("system/folder.txt");
    EXPECT_FALSE(loadSetlistText(home.path("system/folder.txt")).ok());
}
