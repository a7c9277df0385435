#include "catalogue/CatalogueCommands.h"

#include <QDir>
#include <QFileInfo>

#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "platform/Format.h"

namespace vemo::catalogue {

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int usageError(QTextStream& err, const QString& command, const QStringList& args)
{
    err << "vemo " << command << ": " << QStringLiteral("余分な引数: ") << args.join(u' ') << '\n'
        << QStringLiteral("詳しくは vemo --help を見てください。\n");
    err.flush();
    return kExitUsage;
}

int failure(QTextStream& err, QString message)
{
    // The messages are written for message boxes (CR LF); a terminal gets LF.
    message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    err << message << '\n';
    err.flush();
    return kExitFailure;
}

// The library root must exist: a wrong --home would otherwise look like an empty library.
bool libraryMissing(const QString& appFolder, QTextStream& err)
{
    const QString movies = appFolder + QLatin1String("/movies");
    if (QFileInfo(movies).isDir())
        return false;
    failure(err, QStringLiteral("moviesフォルダがありません: ") + QDir::toNativeSeparators(movies));
    return true;
}

}  // namespace

void writeCatalogueListing(const SongCatalogue& catalogue, QTextStream& out)
{
    QString chunk;
    chunk.reserve(1 << 16);
    for (int n : catalogue.occupiedNumbers()) {
        const std::optional<SongRecord> r = catalogue.record(n);
        chunk += platform::sixDigits(n);
        for (const QString* field : {&r->folder, &r->fileName, &r->title, &r->tag, &r->detail}) {
            chunk += u'\t';
            chunk += *field;
        }
        chunk += catalogue.isAutoNumber(n) ? u"\ta\n" : u"\tf\n";
        if (chunk.size() > (1 << 16) - 2048) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk;
    out.flush();
}

int runScanCommand(const QStringList& args, const QString& appFolder, int numberingMode,
                   QTextStream& out, QTextStream& err)
{
    const bool fromDb = args == QStringList{QStringLiteral("--from-db")};
    if (!args.isEmpty() && !fromDb)
        return usageError(err, QStringLiteral("scan"), args);
    if (libraryMissing(appFolder, err))
        return kExitFailure;

    SongCatalogue catalogue;
    Status loaded;
    if (fromDb) {
        if (!catalogueDatabaseExists(appFolder))
            return failure(err, QStringLiteral("run.dbがありません: %1\r\n先に vemo build-db で作成してください")
                                    .arg(QDir::toNativeSeparators(catalogueDatabasePath(appFolder))));
        loaded = load_database(catalogue, appFolder, numberingMode);
    } else {
        loaded = load_file(catalogue, appFolder, numberingMode);
    }
    if (!loaded)
        return failure(err, loaded.error());
    writeCatalogueListing(catalogue, out);
    return kExitOk;
}

int runBuildDbCommand(const QStringList& args, const QString& appFolder, int numberingMode,
                      QTextStream& out, QTextStream& err)
{
    if (!args.isEmpty())
        return usageError(err, QStringLiteral("build-db"), args);
    if (libraryMissing(appFolder, err))
        return kExitFailure;
    SongCatalogue catalogue;
    if (Status scanned = load_file(catalogue, appFolder, numberingMode); !scanned)
        return failure(err, scanned.error());
    if (Status written = writeCatalogueDatabase(catalogue, appFolder); !written)
        return failure(err, written.error());
    out << QStringLiteral("%1 曲を書き込みました: %2\n")
               .arg(catalogue.count())
               .arg(QDir::toNativeSeparators(catalogueDatabasePath(appFolder)));
    out.flush();
    return kExitOk;
}

}  // namespace vemo::catalogue
