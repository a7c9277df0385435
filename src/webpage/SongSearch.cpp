/*
 * Keeps the catalogue's songs in memory and answers searches, folder pages and single lookups from
 * there. The constructor does all the preparation: it copies the songs, folds their texts into one
 * shared buffer, then derives the folders and the newest numbers from the copied list. The queries
 * only read these tables. They rely on the songs standing in ascending number order, since lookups
 * by number are binary searches.
 */
#include "webpage/SongSearch.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>

#include "platform/Format.h"

namespace vemo::webpage {

// Full-width １２ and plain 12 fold to the same text. Index and query both have to pass through
// here, or they would not match.
QString foldForSearch(const QString& text)
{
    QString folded = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    folded.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return folded;
}

SongSearch::SongSearch(const catalogue::SongCatalogue& catalogue, const QString& appFolder)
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
        // The offset is taken before the insert, while the buffer still ends where this text will
        // begin. Offsets stay right when the vector grows and moves; pointers would not.
        s.folded = quint32(folded_.size());
        s.foldedLength = quint32(haystack.size());
        folded_.insert(folded_.end(), haystack.utf16(), haystack.utf16() + haystack.size());
        songs_.push_back(std::move(s));
    }

    const QStringList& names = catalogue.movieFolders();
    for (const Song& song : songs_) {
        // Song 123456 falls in slot 2, as 23456 / 10000 rounds down. With ascending numbers a
        // slot's songs come together, so only the last folder needs checking. A slot beyond the
        // list of names gets an empty name.
        const int slot = (song.number - catalogue::kFirstSongNumber) / 10000;
        if (folders_.empty() || folders_.back().slot != slot)
            folders_.push_back({slot, slot < names.size() ? names.at(slot) : QString(), 0});
        ++folders_.back().songs;
    }

    if (!appFolder.isEmpty()) {
        std::vector<std::pair<qint64, int>> times;  // (modification time, number)
        times.reserve(songs_.size());
        for (const Song& song : songs_) {
            const QFileInfo file(catalogue.path(appFolder, song.number));
            times.emplace_back(file.lastModified().toMSecsSinceEpoch(), song.number);
        }
        const size_t n = std::min<size_t>(kNewestSongs, times.size());
        // Only the first n places are put in order. Equal times are settled by the lower number,
        // which keeps the result definite.
        std::partial_sort(times.begin(), times.begin() + qsizetype(n), times.end(),
                          [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
        for (size_t i = 0; i < n; ++i)
            newest_.push_back(times[i].second);
    }
}

std::optional<SongFolder> SongSearch::folder(int slot) const
{
    for (const SongFolder& f : folders_)
        if (f.slot == slot)
            return f;
    return std::nullopt;
}

// Slot 2 covers 120000 up to but not including 130000, and page 1 skips its first 50 songs. A page
// past the end has no hits but still the full total; a negative page counts as 0.
SearchPage SongSearch::folderPage(int slot, int page) const
{
    SearchPage result;
    const int first = catalogue::kFirstSongNumber + slot * 10000;
    auto it = std::lower_bound(songs_.begin(), songs_.end(), first, [](const Song& s, int n) { return s.number < n; });
    const auto end = std::lower_bound(it, songs_.end(), first + 10000, [](const Song& s, int n) { return s.number < n; });
    result.total = int(end - it);
    it += std::min<qsizetype>(end - it, qsizetype(std::max(page, 0)) * kPageSize);
    for (int i = 0; it != end && i < kPageSize; ++it, ++i)
        result.hits.push_back({it->number, it->title, it->tag, it->detail});
    return result;
}

std::vector<SongHit> SongSearch::newest() const
{
    std::vector<SongHit> hits;
    for (int n : newest_)
        if (const Song* s = find(n))
            hits.push_back({s->number, s->title, s->tag, s->detail});
    return hits;
}

SearchPage SongSearch::search(const QString& text, int page) const
{
    SearchPage result;
    const QString needle = foldForSearch(text).trimmed();
    if (needle.isEmpty())
        return result;
    const qsizetype first = qsizetype(std::max(page, 0)) * kPageSize;
    // The scan goes on after the page is full, because total counts every match. Page 1 keeps the
    // matches with index 50 to 99.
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

// The pointer leads into songs_, which stays unchanged after construction; it is null when no song
// has the number.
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
