#include "library/Export.h"

#include "catalogue/CatalogueScan.h"
#include "library/HtmlExport.h"
#include "library/SongList.h"

namespace vemo::library {

Status exportHtml(const QString& appFolder, int numberingMode)
{
    catalogue::SongCatalogue songs;
    Status scanned = catalogue::load_file(songs, appFolder, numberingMode);
    if (!scanned)
        return scanned;
    return exportSongListPage(appFolder, buildSongList(songs), songs, numberingMode);
}

}  // namespace vemo::library
