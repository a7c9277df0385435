/*
 * Provides a small library in two forms: songs stored directly in a catalogue, and files on disk
 * for a scan to number.
 */
#include "LibraryFixture.h"

#include "support/TestSupport.h"

namespace vemo::test {

void fillSmallCatalogue(catalogue::SongCatalogue& songs)
{
    songs.clear();
    QStringList folders{QStringLiteral("Anime"), QStringLiteral("J&<Pop>")};
    songs.setMovieFolders(folders);
    songs.store(100000, QStringLiteral("Opening"), QStringLiteral("TV"), QStringLiteral("TV size"),
                QStringLiteral("【TV】Opening｛TV size｝.mp4"));
    songs.store(100001, QStringLiteral("<B>&\"quoted\""), {}, {}, QStringLiteral("<B>&\"quoted\".mp4"));
    songs.store(100002, QStringLiteral("abc ｶﾀｶﾅ"), QStringLiteral("Live"), {},
                QStringLiteral("abc ｶﾀｶﾅ【Live】.mp4"));
    songs.store(110000, QStringLiteral("ABC カタカナ"), {}, QStringLiteral("full, (long)"),
                QStringLiteral("ABC カタカナ｛full, (long)｝.mp4"));
}

// The quoted title has no file here, so a scan finds three songs. In name order abc comes before
// Opening and gets 100000, the number Opening has in the filled catalogue.
void writeSmallLibrary(const TempHome& home)
{
    home.write(QStringLiteral("movies/Anime/【TV】Opening｛TV size｝.mp4"), "x");
    home.write(QStringLiteral("movies/Anime/abc ｶﾀｶﾅ【Live】.mp4"), "x");
    home.write(QStringLiteral("movies/J&<Pop>/ABC カタカナ｛full, (long)｝.mp4"), "x");
}

}  // namespace vemo::test
