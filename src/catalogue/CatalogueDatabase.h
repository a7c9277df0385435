#pragma once
// The catalogue database system/run.db: which file holds which song, in catalogue order, so that
// a catalogue can be rebuilt in one pass over the songs. Line 1 is " N " (the number of song
// lines, a space before and after); then, per occupied slot in ascending number, the first two
// digits of the number followed directly by the file name. CR LF line ends, the program's codec.
#include <QString>
#include <QStringList>
#include <functional>

#include "catalogue/CatalogueScan.h"
#include "catalogue/SongCatalogue.h"
#include "platform/Result.h"

namespace vemo::catalogue {

QString catalogueDatabasePath(const QString& appFolder);
bool catalogueDatabaseExists(const QString& appFolder);

// The first line for n songs: " n ".
QString catalogueDatabaseHeader(int songCount);
// The song line of an occupied slot: its prefix and file name (empty for a free slot).
QString catalogueDatabaseLine(const SongCatalogue& catalogue, int number);

// Writes the file for every occupied slot at once (a temporary file renamed over the old one),
// creating the system folder when it is missing. `vemo build-db` and the library window's
// "DB構築" both write through here. progress gets the percentage of song lines made,
// Int((i + 1) / n * 100), whenever it differs from the previous line's.
Status writeCatalogueDatabase(const SongCatalogue& catalogue, const QString& appFolder,
                              const std::function<void(int percent)>& progress = {});

// Rebuilds `catalogue` from the database: folder slots from the library root as the scan fills
// them, then every song line in file order, numbered by the scan's rule for `numberingMode`.
// Progress comes as the scan's phase 2. A line whose file is not in the folder of its prefix gives
// the folder message (ScanFailure::FolderMismatch); a damaged file gives a message naming the line
// (ScanFailure::Unreadable) and nothing past it is read. A missing file is Unreadable as well:
// callers that fall back to the scan test catalogueDatabaseExists() first.
Status load_database(SongCatalogue& catalogue, const QString& appFolder, int numberingMode,
                     const ScanProgress& progress = {});

}  // namespace vemo::catalogue
