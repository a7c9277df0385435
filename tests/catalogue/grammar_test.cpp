#include <gtest/gtest.h>

#include "support/Printing.h"

#include "catalogue/RegExpTest.h"
#include "catalogue/SongFileName.h"

using namespace vemo::catalogue;
using namespace Qt::StringLiterals;

TEST(RegExpTest, JoinsAllMatchesIgnoringCase)
{
    struct Case {
        const char* pattern;
        const char* text;
        const char* expected;
    } cases[] = {
        {"abc", "xABCyabcz", "ABCabc"},
        {"[0-9]+", "a12b345", "12345"},
        {"q", "abc", ""},
        {"(", "abc", ""},  // not a valid pattern
        {"x*", "axxb", "xx"},
        {"é", "CAFÉ", "É"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestRegExp(QString::fromUtf8(c.pattern), QString::fromUtf8(c.text)),
                  QString::fromUtf8(c.expected))
            << c.pattern << " on " << c.text;
    // A lone surrogate counts as one character and comes back as it was.
    EXPECT_EQ(TestRegExp(u"b."_s, u"ab"_s + QChar(0xDC00) + u"c"_s), u"b"_s + QChar(0xDC00));
}

TEST(SongFileName, ParsesTheMarkedParts)
{
    const QString tag20(20, u't');
    const QString tag21(21, u't');
    const QString detail50(50, u'd');
    const QString detail51(51, u'd');
    struct Case {
        QString name;
        QString fixed, tag, detail, title;
    } cases[] = {
        {u"【Anime】[123456]Opening｛TV size｝.mp4"_s, "123456", "Anime", "TV size", "Opening"},
        // Two tags form one greedy match; the whole stretch leaves the title.
        {u"【A】x【B】song.mp4"_s, "", u"A】x【B"_s, "", "song"},
        // Matches too far apart are joined; the joined text does not occur, so nothing is removed.
        {u"【A】xxxxxxxxxxxxxxxxxxxxxx【B】.mp4"_s, "", u"A】【B"_s, "",
         u"【A】xxxxxxxxxxxxxxxxxxxxxx【B】"_s},
        {u"【"_s + tag20 + u"】s.mp4"_s, "", tag20, "", "s"},
        {u"【"_s + tag21 + u"】s.mp4"_s, "", "", "", u"【"_s + tag21 + u"】s"_s},
        {u"s｛"_s + detail50 + u"｝.mp4"_s, "", "", detail50, "s"},
        {u"s｛"_s + detail51 + u"｝.mp4"_s, "", "", "", u"s｛"_s + detail51 + u"｝"_s},
        // Empty pairs of each kind vanish; an empty square pair stays beside a fixed number.
        {u"a[]b【】c｛｝d.mp4"_s, "", "", "", "abcd"},
        {u"[100000]a[]b.mp4"_s, "100000", "", "", "a[]b"},
        // Every occurrence goes, left to right; a pair formed by a removal stays.
        {u"a[]b[]c.mp4"_s, "", "", "", "abc"},
        {u"a[[]]b.mp4"_s, "", "", "", "a[]b"},
        {u"x【】【】y.mp4"_s, "", u"】【"_s, "", "xy"},
        // Only the full-width curly brackets mark a detail; spaces stay.
        {u"「曲」 {x} (y).mp4"_s, "", "", "", u"「曲」 {x} (y)"_s},
        {u"【Tag】 Song ｛d｝.mp4"_s, "", "Tag", "d", " Song "},
        {u"[123456].mp4"_s, "123456", "", "", ""},
        {u"[12345]x.mp4"_s, "", "", "", "[12345]x"},
        // Several fixed-number groups: the joined value, removed only where it occurs as a whole.
        {u"[123456]a[234567].mp4"_s, "123456][234567", "", "", "[123456]a[234567]"},
        {u"[123456][234567]a.mp4"_s, "123456][234567", "", "", "a"},
        // Removal compares exactly; the last four characters go whatever they are.
        {u"ab.mp4"_s, "", "", "", "ab"},
        {u"abcd"_s, "", "", "", ""},
        {u"ab"_s, "", "", "", ""},
        {u"曲😀.mp4"_s, "", "", "", u"曲😀"_s},
        {u"曲a.x😀"_s, "", "", "", u"曲"_s},
        // A lone surrogate (no file system gives one, but a text may hold it) is no danger.
        {u"【a】"_s + QChar(0xD800) + u"｛b｝.mp4"_s, "", "a", "b", QString(QChar(0xD800))},
    };
    for (const Case& c : cases) {
        const SongFileName parsed = parseSongFileName(c.name);
        EXPECT_EQ(parsed.fixedNumber, c.fixed) << c.name.toStdString();
        EXPECT_EQ(parsed.tag, c.tag) << c.name.toStdString();
        EXPECT_EQ(parsed.detail, c.detail) << c.name.toStdString();
        EXPECT_EQ(parsed.title, c.title) << c.name.toStdString();
    }
}

TEST(SongFileName, TheNumberIsTheFirstSixDigits)
{
    EXPECT_EQ(parseSongFileName(u"[123456]a[234567].mp4"_s).number(), 123456);
    EXPECT_EQ(parseSongFileName(u"[000042]a.mp4"_s).number(), 42);
    EXPECT_EQ(parseSongFileName(u"[000042]a.mp4"_s).numberText(), "000042");
    EXPECT_FALSE(parseSongFileName(u"a.mp4"_s).hasFixedNumber());
    EXPECT_EQ(parseSongFileName(u"a.mp4"_s).numberText(), "");
}
