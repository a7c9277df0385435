/*
 * Feeds the song list views from two parallel vectors, numbers and titles, where one row index
 * serves both. Titles are copied when the list is set, so a later change in the catalogue shows
 * only after another setSongs.
 */
#include "library/SongList.h"

#include "catalogue/SongCatalogue.h"
#include "platform/Format.h"

namespace vemo::library {

QString songListEntry(int number, const QString& title)
{
    return platform::sixDigits(number) + u'｜' + title;
}

QString songListCaption(int count) { return QStringLiteral("保存済み楽曲一覧(%1)").arg(count); }

void SongListModel::setSongs(std::vector<int> numbers, const catalogue::SongCatalogue& catalogue)
{
    // Both vectors change inside the reset, so views drop their old rows and selection and never
    // see the two at different lengths.
    beginResetModel();
    numbers_ = std::move(numbers);
    titles_.clear();
    titles_.reserve(numbers_.size());
    for (int n : numbers_)
        titles_.push_back(catalogue.title(n));
    endResetModel();
}

void SongListModel::clear()
{
    beginResetModel();
    numbers_.clear();
    titles_.clear();
    endResetModel();
}

int SongListModel::number(int row) const
{
    // The sign is tested first: -1 cast to size_t would become a huge index.
    return row >= 0 && size_t(row) < numbers_.size() ? numbers_[size_t(row)] : 0;
}

QString SongListModel::text(int row) const
{
    return row >= 0 && size_t(row) < numbers_.size() ? songListEntry(numbers_[size_t(row)], titles_[size_t(row)])
                                                     : QString();
}

int SongListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no rows below a row.
    return parent.isValid() ? 0 : int(numbers_.size());
}

QVariant SongListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return text(index.row());
    case NumberRole: return number(index.row());
    default: return {};
    }
}

}  // namespace vemo::library
