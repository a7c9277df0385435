/*
 * Checks the song search without a window. searchSongList takes an ascending list of numbers,
 * looks each one up in the catalogue, tests the text against the ticked fields and returns the
 * matching numbers with their count. An optional callback gets the percentage and the hits so far.
 * The last test covers the captions that show this progress and the result.
 */
#include <gtest/gtest.h>

#include "LibraryFixture.h"
#include "library/Search.h"

using namespace vemo::library;

namespace {

QList<int> numbersOf(const std::vector<int>& numbers) { return QList<int>(numbers.begin(), numbers.end()); }

}  // namespace

TEST(Search, MatchesExactCharactersInTheTickedFields)
{
    vemo::catalogue::SongCatalogue songs;
    vemo::test::fillSmallCatalogue(songs);
    const std::vector<int> list = songs.occupiedNumbers();
    const SearchFields all{true, true, true};
    const SearchFields none{false, false, false};
    const SearchFields titleOnly{true, false, false};
    const SearchFields tagOnly{false, true, false};
    const SearchFields detailOnly{false, false, true};
    // Each row runs on the same four songs. The fields are title, tag and detail, in that order,
    // and a song is a hit when a ticked field contains the text, compared character by character
    // with no folding of case or width.
    const struct {
        const char* text;
        SearchFields fields;
        QList<int> hits;
    } cases[] = {
        {"", titleOnly, {100000, 100001, 100002, 110000}},  // every title holds the empty text
        {"", tagOnly, {100000, 100002}},                    // empty tags hold nothing
        {"", detailOnly, {100000, 110000}},
        {"", none, {}},                                     // no box ticked: nothing is a hit
        {"Opening", none, {}},
        {"abc", all, {100002}},                             // case counts
        {"ABC", all, {110000}},
        {"カタカナ", all, {110000}},                          // full-width does not find half-width
        {"ｶﾀｶﾅ", all, {100002}},
        {"TV", titleOnly, {}},
        {"TV", tagOnly, {100000}},
        {"size", detailOnly, {100000}},
        {"size", tagOnly, {}},
        {"Live", all, {100002}},
        {"(long)", all, {110000}},
        {"\"", titleOnly, {100001}},
        {"o", all, {100001, 110000}},  // "quoted" and "long"; "Opening" has a capital O
        {"O", all, {100000}},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const SearchResult r = searchSongList(list, songs, text, c.fields);
        EXPECT_EQ(numbersOf(r.numbers), c.hits) << c.text;
        // The count is kept beside the list, so both are checked.
        EXPECT_EQ(r.hits, c.hits.size()) << c.text;
    }
    // Hits are the song list's own entries.
    EXPECT_EQ(searchSongList(list, songs, "Live", all).numbers, std::vector<int>{list[2]});
}

TEST(Search, ResultsKeepAscendingOrderAndReportEachPercentOnce)
{
    // Odd offsets are titled "odd", which makes 125 of the 250 songs hits, spread evenly so the
    // running count can be worked out at any point.
    vemo::catalogue::SongCatalogue songs;
    for (int i = 0; i < 250; ++i)
        songs.store(100000 + i, i % 2 ? QStringLiteral("odd") : QStringLiteral("even"), {}, {}, "f.mp4");
    const std::vector<int> list = songs.occupiedNumbers();
    QList<int> percents;
    QList<int> hitsSeen;
    // The default SearchFields has to include the title: tag and detail are empty here, so "odd"
    // can be found nowhere else.
    const SearchResult r = searchSongList(list, songs, "odd", SearchFields{}, [&](int p, int hits) {
        percents.append(p);
        hitsSeen.append(hits);
    });
    EXPECT_EQ(r.hits, 125);
    const QList<int> numbers = numbersOf(r.numbers);
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    // 250 entries: percentages 1..100, each reported once, in order.
    ASSERT_EQ(percents.size(), 100);
    // The percentage is entries done * 100 / 250, cut to a whole number, and is reported only when
    // it has risen. Entries 1 and 2 give 0 and stay silent, entry 3 gives 1, entry 5 gives 2, so
    // 250 entries make 100 calls.
    for (int p = 1; p <= 100; ++p)
        EXPECT_EQ(percents[p - 1], p);
    EXPECT_EQ(hitsSeen.last(), 125);
    EXPECT_EQ(hitsSeen.first(), 1);  // entries 0..2 (1 %): one odd number

    // A list of fewer than 100 entries reports every entry.
    QList<int> small;
    searchSongList(std::vector<int>(list.begin(), list.begin() + 7), songs, "x", SearchFields{}, [&](int p, int) { small.append(p); });
    // Cut off, not rounded: 2 of 7 is 28.57 and reports 28, 6 of 7 is 85.7 and reports 85. The
    // text "x" is in no title, so reports do not depend on hits.
    EXPECT_EQ(small, (QList<int>{14, 28, 42, 57, 71, 85, 100}));
}

TEST(Search, CaptionsHoldTheSearchTextAsTyped)
{
    EXPECT_EQ(searchProgressCaption("abc", 3, 42), QStringLiteral("[abc]の検索結果(3) @42%"));
    EXPECT_EQ(searchCaption("abc", 3), QStringLiteral("[abc]の検索結果(3)"));
    // Typed text that looks like a QString::arg marker must come through unchanged; filling the
    // caption in several arg() steps would replace the %1 inside it.
    EXPECT_EQ(searchCaption("%1 %2", 0), QStringLiteral("[%1 %2]の検索結果(0)"));
    EXPECT_EQ(searchCaption("", 4), QStringLiteral("[]の検索結果(4)"));
}
