/*
 * Scans the library into a catalogue local to the call and writes the page from it, stopping at
 * the first error. The command function wraps this for a terminal, turning the result into a
 * message and an exit status.
 */
#include "library/Export.h"

#include <QDir>
#include <QFileInfo>

#include "catalogue/CatalogueScan.h"
#include "library/HtmlExport.h"

namespace vemo::library {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Returns the exit status so that a caller can report and leave in one statement.
int failure(QTextStream& err, QString message)
{
    // The messages are written for message boxes (CR LF); a terminal gets LF.
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    err << message << '\n';
    err.flush();
    return kExitFailure;
}

}  // namespace

Result<int> exportHtml(const QString& appFolder, int numberingMode)
{
    // The library root must exist: a wrong --home would otherwise give an empty page.
    const QString movies = appFolder + QLatin1String("/movies");
    // Also refuses a plain file named movies.
    if (!QFileInfo(movies).isDir())
        return Error{QStringLiteral("moviesフォルダがありません: ") + QDir::toNativeSeparators(movies)};
    catalogue::SongCatalogue songs;
    if (Status scanned = catalogue::load_file(songs, appFolder, numberingMode); !scanned)
        return scanned.error();
    // Ascending order keeps the songs of a folder together, so the page names each folder on its
    // first row only.
    const std::vector<int> list = songs.occupiedNumbers();
    if (Status written = exportSongListPage(appFolder, list, songs, numberingMode); !written)
        return written.error();
    return static_cast<int>(list.size());
}

int runExportHtmlCommand(const QStringList& args, const QString& appFolder, int numberingMode, QTextStream& out,
                         QTextStream& err)
{
    // Checked before the scan, so a mistyped command leaves an existing list.html untouched.
    if (!args.isEmpty()) {
        err << "vemo export-html: " << QStringLiteral("余分な引数: ") << args.join(u' ') << '\n'
            << QStringLiteral("詳しくは vemo --help を見てください。\n");
        err.flush();
        return kExitUsage;
    }
    const Result<int> exported = exportHtml(appFolder, numberingMode);
    if (!exported)
        return failure(err, exported.message());
    out << QStringLiteral("%1 曲を書き込みました: %2\n")
               .arg(*exported)
               .arg(QDir::toNativeSeparators(songListPagePath(appFolder)));
    out.flush();
    return kExitOk;
}

}  // namespace vemo::library
