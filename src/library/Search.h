#pragma once
// The narrowing search over the song list: a song is a hit when the search text occurs in its
// title, tag or detail (each only while its box is ticked). Characters compare exactly: letter
// case and full-width and half-width forms count as different. An empty field holds nothing,
// not even the empty text.
#include <QString>
#include <functional>
#include <vector>

namespace vemo::catalogue {
class SongCatalogue;
}

namespace vemo::library {

struct SearchFields {
    bool title = true;   // "曲名"
    bool tag = true;     // "タグ"
    bool detail = true;  // "注釈"
};

// The texts the search looks at, copied out of the catalogue once per scan and laid end to end,
// so that a search over every song allocates nothing.
class SearchIndex {
public:
    // One record per song of `numbers`, in order.
    void build(const std::vector<int>& numbers, const catalogue::SongCatalogue& catalogue);
    void clear();
    qsizetype size() const { return static_cast<qsizetype>(records_.size()); }
    bool isHit(qsizetype i, QStringView text, SearchFields fields) const;

private:
    struct Record {
        quint32 offset = 0;  // title, tag and detail follow one another from here
        quint32 title = 0;
        quint32 tag = 0;
        quint32 detail = 0;
    };
    std::vector<char16_t> text_;
    std::vector<Record> records_;
};

struct SearchResult {
    std::vector<int> numbers;  // the hits, in song list order
    int hits = 0;
};

// Called whenever the percentage Int((i + 1) / n * 100) differs from the previous entry's (0
// before the first entry), with the percentage and the hit count so far.
using SearchProgress = std::function<void(int percent, int hits)>;

// Runs over every song of the song list (its numbers, in order); index was built from the same
// numbers.
SearchResult searchSongList(const std::vector<int>& songList, const SearchIndex& index, const QString& text,
                            SearchFields fields, const SearchProgress& progress = {});
// The same, building the index first.
SearchResult searchSongList(const std::vector<int>& songList, const catalogue::SongCatalogue& catalogue,
                            const QString& text, SearchFields fields, const SearchProgress& progress = {});

// "[" + text + "]の検索結果(" + hits + ") @" + percent + "%"
QString searchProgressCaption(const QString& text, int hits, int percent);
// "[" + text + "]の検索結果(" + hits + ")"
QString searchCaption(const QString& text, int hits);

// The placeholder of the search box; it is no search text.
inline constexpr char16_t kSearchPlaceholder[] = u"絞り込み検索";

}  // namespace vemo::library
