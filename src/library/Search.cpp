#include "library/Search.h"

#include "catalogue/SongCatalogue.h"
#include "library/SongList.h"

namespace vemo::library {

namespace {

bool holds(const QString& field, const QString& text)
{
    return !field.isEmpty() && field.contains(text, Qt::CaseSensitive);
}

}  // namespace

bool isSearchHit(const catalogue::SongCatalogue& catalogue, int number, const QString& text,
                 SearchFields fields)
{
    return (fields.title && holds(catalogue.title(number), text))
        || (fields.tag && holds(catalogue.tag(number), text))
        || (fields.detail && holds(catalogue.detail(number), text));
}

SearchResult searchSongList(const QStringList& songList, const catalogue::SongCatalogue& catalogue,
                            const QString& text, SearchFields fields, const SearchProgress& progress)
{
    SearchResult result;
    const qsizetype n = songList.size();
    int lastPercent = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& entry = songList.at(i);
        if (isSearchHit(catalogue, entryNumber(entry), text, fields)) {
            result.entries.append(entry);
            ++result.hits;
        }
        const int percent = static_cast<int>((i + 1) * 100 / n);
        if (percent != lastPercent) {
            lastPercent = percent;
            if (progress)
                progress(percent, result.hits);
        }
    }
    return result;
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
