#include "library/SongList.h"

#include "catalogue/SongCatalogue.h"
#include "platform/Format.h"

namespace vemo::library {

QString songListEntry(int number, const QString& title)
{
    return platform::sixDigits(number) + u'｜' + title;
}

QStringList buildSongList(const catalogue::SongCatalogue& catalogue)
{
    const std::vector<int> numbers = catalogue.occupiedNumbers();
    QStringList list;
    list.reserve(static_cast<qsizetype>(numbers.size()));
    for (int n : numbers)
        list.append(songListEntry(n, catalogue.title(n)));
    return list;
}

int entryNumber(const QString& entry)
{
    bool ok = false;
    const int n = QStringView(entry).left(6).toInt(&ok);
    return ok ? n : 0;
}

QString songListCaption(int count) { return QStringLiteral("保存済み楽曲一覧(%1)").arg(count); }

}  // namespace vemo::library
