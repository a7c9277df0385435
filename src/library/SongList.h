#pragma once
// The song list lst_allfile: one entry per occupied catalogue slot in ascending number order,
// each the six-digit number, "｜" and the title. The first six characters of an entry always
// give its song number.
#include <QString>
#include <QStringList>

namespace vemo::catalogue {
class SongCatalogue;
}

namespace vemo::library {

QStringList buildSongList(const catalogue::SongCatalogue& catalogue);
QString songListEntry(int number, const QString& title);
// The song number of an entry (its first six characters); 0 when they are no number.
int entryNumber(const QString& entry);

// "保存済み楽曲一覧(" + count + ")".
QString songListCaption(int count);

}  // namespace vemo::library
