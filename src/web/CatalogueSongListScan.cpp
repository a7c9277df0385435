/*
 * Builds a callable that loads a fresh SongCatalogue on every call, forwards the caller's two
 * progress callbacks to the load, and gathers number, title, tag and detail of the occupied
 * numbers.
 */
#include "web/CatalogueSongListScan.h"

#include <memory>

#include "catalogue/CatalogueScan.h"
#include "catalogue/SongCatalogue.h"

namespace vemo::web {

SongListScan catalogueSongListScan()
{
    return [](const QString& appFolder, int numberingMode,
              const UploadScanProgress& progress) -> Result<std::vector<UploadSong>> {
        auto songs = std::make_unique<catalogue::SongCatalogue>();
        catalogue::ScanProgress scanProgress;
        scanProgress.collecting = progress.collecting;
        scanProgress.numbering = progress.numbering;
        const Status scanned = catalogue::load_file(*songs, appFolder, numberingMode, scanProgress);
        // A failed load passes on its error, so the caller never gets a partial list.
        if (!scanned)
            return Error{scanned.error()};
        std::vector<UploadSong> list;
        for (int n : songs->occupiedNumbers())
            list.push_back({n, songs->title(n), songs->tag(n), songs->detail(n)});
        return list;
    };
}

}  // namespace vemo::web
