// The catalogue database system/run.db, read by the show in smart start against a small library
// in both numbering orders. A file that is read through gives only songs whose files exist.
#include <QFileInfo>

#include "FuzzSupport.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "catalogue/SongCatalogue.h"

using namespace vemo;
using namespace vemo::catalogue;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ensureApplication();
    if (size > 65536)
        return 0;
    static const QString app = [] {
        const QString folder = fuzz::scratch(QStringLiteral("catalogue"));
        for (const char* file : {"movies/Anime/Opening.mp4", "movies/Anime/[100002]Fixed.mp4",
                                 "movies/Anime/【Tag】Title｛Detail｝.mp4", "movies/Pops/Song.mp4",
                                 "movies/Pops/[000001]Low.mp4"})
            fuzz::writeFile(folder + u'/' + QString::fromUtf8(file), "v");
        return folder;
    }();
    fuzz::writeFile(catalogueDatabasePath(app), fuzz::bytesOf(data, size));

    static SongCatalogue catalogue;
    for (int mode : {kUpdateTimeOrder, kNameOrder}) {
        ScanProgress progress;
        progress.intervalMs = 0;
        progress.numbering = [](const QString& percent) {
            if (percent.size() < 4 || percent.size() > 5)
                fuzz::fail(QStringLiteral("progress \"%1\"").arg(percent));
        };
        const Status read = load_database(catalogue, app, mode, progress);
        if (!read.ok()) {
            if (read.error().is(ScanFailure::None) || read.message().isEmpty())
                fuzz::fail(QStringLiteral("a failed read without its kind or message"));
            continue;
        }
        // Every song is at a number the library's files can give: their fixed numbers (taken
        // unchanged on this path, in range or not) or automatic numbers in the two blocks; a file
        // may be listed more than once.
        int found = catalogue.occupied(1) ? 1 : 0;
        for (int block : {100000, 110000}) {
            for (int n = block; n < block + 1024; ++n) {
                if (!catalogue.occupied(n))
                    continue;
                ++found;
                if (!QFileInfo(catalogue.path(app, n)).isFile())
                    fuzz::fail(QStringLiteral("song %1 names no file: %2").arg(n).arg(catalogue.path(app, n)));
            }
        }
        if (size < 8192 && found != catalogue.count())
            fuzz::fail(QStringLiteral("%1 songs, %2 of them at numbers the files give").arg(catalogue.count()).arg(found));
    }
    return 0;
}
