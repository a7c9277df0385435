#pragma once
// The song lists of the library manager (lst_allfile and the search results): one row per song
// in ascending number order, shown as the six-digit number, "｜" and the title. Each row also
// gives its song number under NumberRole, so nothing reads numbers back out of the shown text.
#include <QAbstractListModel>
#include <QString>
#include <vector>

namespace vemo::catalogue {
class SongCatalogue;
}

namespace vemo::library {

// "nnnnnn｜title".
QString songListEntry(int number, const QString& title);

// "保存済み楽曲一覧(" + count + ")".
QString songListCaption(int count);

class SongListModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int NumberRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // The songs of `numbers`, in that order, with their titles as the catalogue holds them now.
    void setSongs(std::vector<int> numbers, const catalogue::SongCatalogue& catalogue);
    void clear();

    const std::vector<int>& numbers() const { return numbers_; }
    // The song number of a row; 0 outside the list.
    int number(int row) const;
    // The shown text of a row.
    QString text(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<int> numbers_;
    std::vector<QString> titles_;
};

}  // namespace vemo::library
