/*
 * Finds the songs whose title, tag or detail holds the search text. build copies the three texts
 * of each song into one buffer and notes their lengths, and searchSongList then walks the records
 * with isHit, reading only that buffer. Record i belongs to entry i of the number list, so list
 * and index must come from the same numbers in the same order.
 */
#include "library/Search.h"

#include "catalogue/SongCatalogue.h"

namespace vemo::library {

void SearchIndex::clear()
{
    // Emptying a vector keeps its memory; shrink_to_fit asks for it to be given back.
    text_.clear();
    text_.shrink_to_fit();
    records_.clear();
    records_.shrink_to_fit();
}

void SearchIndex::build(const std::vector<int>& numbers, const catalogue::SongCatalogue& catalogue)
{
    clear();
    records_.reserve(numbers.size());
    text_.reserve(numbers.size() * 40);
    for (const int number : numbers) {
        Record r;
        // Taken before the texts are appended. A first song with "AB", an empty tag and "xyz" gets
        // offset 0 and lengths 2, 0 and 3; the next song starts at 5.
        r.offset = static_cast<quint32>(text_.size());
        const QString title = catalogue.title(number);
        const QString tag = catalogue.tag(number);
        const QString detail = catalogue.detail(number);
        r.title = static_cast<quint32>(title.size());
        r.tag = static_cast<quint32>(tag.size());
        r.detail = static_cast<quint32>(detail.size());
        for (const QString* s : {&title, &tag, &detail})
            text_.insert(text_.end(), s->utf16(), s->utf16() + s->size());
        records_.push_back(r);
    }
}

bool SearchIndex::isHit(qsizetype i, QStringView text, SearchFields fields) const
{
    const Record& r = records_[static_cast<size_t>(i)];
    const char16_t* p = text_.data() + r.offset;
    auto holds = [&text](const char16_t* field, quint32 length) {
        // An empty text is contained in every string, so without the length test it would also hit
        // empty fields.
        return length != 0 && QStringView(field, length).contains(text, Qt::CaseSensitive);
    };
    return (fields.title && holds(p, r.title)) || (fields.tag && holds(p + r.title, r.tag))
        || (fields.detail && holds(p + r.title + r.tag, r.detail));
}

SearchResult searchSongList(const std::vector<int>& songList, const SearchIndex& index, const QString& text,
                            SearchFields fields, const SearchProgress& progress)
{
    SearchResult result;
    // The shorter of the two bounds the loop, so neither is read past its end.
    const qsizetype n = std::min(qsizetype(songList.size()), index.size());
    int lastPercent = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (index.isHit(i, text, fields)) {
            result.numbers.push_back(songList[size_t(i)]);
            ++result.hits;
        }
        // With 300 songs the first two entries give 0 and report nothing, the third gives 1. An
        // empty list never reaches this division.
        const int percent = static_cast<int>((i + 1) * 100 / n);
        if (percent != lastPercent) {
            lastPercent = percent;
            if (progress)
                progress(percent, result.hits);
        }
    }
    return result;
}

SearchResult searchSongList(const std::vector<int>& songList, const catalogue::SongCatalogue& catalogue,
                            const QString& text, SearchFields fields, const SearchProgress& progress)
{
    SearchIndex index;
    index.build(songList, catalogue);
    return searchSongList(songList, index, text, fields, progress);
}

QString searchProgressCaption(const QString& text, int hits, int percent)
{
    // Concatenated, not arg()-formatted: the search text may itself hold "%1".
    return u'[' + text + QStringLiteral("]の検索結果(") + QString::number(hits) + QStringLiteral(") @")
        + QString::number(percent) + u'%';
}

QString searchCaption(const QString& text, int hits)
{
    return u'[' + text + QStringLiteral("]の検索結果(") + QString::number(hits) + u')';
}

}  // namespace vemo::library
