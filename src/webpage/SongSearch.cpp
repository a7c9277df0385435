#include "webpage/SongSearch.h"

#include <algorithm>

#include "platform/Format.h"

namespace vemo::webpage {

QString foldForSearch(const QString& text)
{
    QString folded = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    folded.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return folded;
}

SongSearch::SongSearch(const catalogue::SongCatalogue& catalogue)
{
    const std::vector<int> numbers = catalogue.occupiedNumbers();
    songs_.reserve(numbers.size());
    for (int n : numbers) {
        const auto v = catalogue.view(n);
        Song s;
        s.number = n;
        s.title = v.title.toString();
        s.tag = v.tag.toString();
        s.detail = v.detail.toString();
        // The fields one after the other, a line break between them so that no match runs
        // from one field into the next (a folded search text holds no line break).
        const QString haystack = foldForSearch(QStringLiteral("%1\n%2\n").arg(n, 6, 10, QLatin1Char('0')).arg(platform::displayNumber(n)) +
                                               s.title + u'\n' + s.tag + u'\n' + s.detail);
        s.folded = quint32(folded_.size());
        s.foldedLength = quint32(haystack.size());
        folded_.insert(folded_.end(), haystack.utf16(), haystack.utf16() + haystack.size());
        songs_.push_back(std::move(s));
    }
}

SearchPage SongSearch::search(const QString& text, int page) const
{
    SearchPage result;
    const QString needle = foldForSearch(text).trimmed();
    if (needle.isEmpty())
        return result;
    const qsizetype first = qsizetype(std::max(page, 0)) * kPageSize;
    for (const Song& s : songs_) {
        const QStringView hay(folded_.data() + s.folded, qsizetype(s.foldedLength));
        if (!hay.contains(needle))
            continue;
        if (result.total >= first && result.total < first + kPageSize)
            result.hits.push_back({s.number, s.title, s.tag, s.detail});
        ++result.total;
    }
    return result;
}

const SongSearch::Song* SongSearch::find(int number) const
{
    auto it = std::lower_bound(songs_.begin(), songs_.end(), number,
                               [](const Song& s, int n) { return s.number < n; });
    return it != songs_.end() && it->number == number ? &*it : nullptr;
}

bool SongSearch::contains(int number) const { return find(number) != nullptr; }

std::optional<SongHit> SongSearch::song(int number) const
{
    const Song* s = find(number);
    if (!s)
        return std::nullopt;
    return SongHit{s->number, s->title, s->tag, s->detail};
}

}  // namespace vemo::webpage
