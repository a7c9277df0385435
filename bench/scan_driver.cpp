// A stand-in for `vemo scan`, `vemo scan --from-db` and `vemo build-db` that links only the
// catalogue, for benchmarking where the whole program is not built:
//   scan_driver [--from-db | --build-db] --home DIR [--mode N] [--times]
//   scan_driver --version
// --mode gives the numbering mode (default: the settings file's, as vemo reads it: 0 without
// one); --times prints how long loading and printing took to standard error; --version does
// nothing but start and end (the cost of starting the program).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <cstdio>

#include "catalogue/CatalogueCommands.h"
#include "catalogue/CatalogueDatabase.h"
#include "catalogue/CatalogueScan.h"
#include "platform/Format.h"
#include "platform/TextFile.h"

using namespace vemo::catalogue;

namespace {

// Entry 1 of system/setting.ini is its third line.
int numberingModeOf(const QString& home)
{
    auto lines = vemo::platform::readLines(home + QLatin1String("/system/setting.ini"));
    if (!lines || lines->size() < 3)
        return 0;
    return int(vemo::platform::leadingNumber(lines->at(2)));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString home;
    QString command = QStringLiteral("scan");
    int mode = -1;
    bool times = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--home") && i + 1 < args.size())
            home = args[++i];
        else if (a == QLatin1String("--mode") && i + 1 < args.size())
            mode = args[++i].toInt();
        else if (a == QLatin1String("--from-db"))
            command = QStringLiteral("from-db");
        else if (a == QLatin1String("--build-db"))
            command = QStringLiteral("build-db");
        else if (a == QLatin1String("--times"))
            times = true;
        else if (a == QLatin1String("--version"))
            return 0;
        else {
            std::fprintf(stderr, "usage: scan_driver [--from-db | --build-db] --home DIR [--mode N] [--times]\n");
            return 2;
        }
    }
    if (home.isEmpty()) {
        std::fprintf(stderr, "scan_driver: --home DIR is needed\n");
        return 2;
    }
    if (mode < 0)
        mode = numberingModeOf(home);

    QTextStream out(stdout), err(stderr);
    if (!times) {
        if (command == QLatin1String("build-db"))
            return runBuildDbCommand({}, home, mode, out, err);
        const QStringList extra = command == QLatin1String("from-db") ? QStringList{"--from-db"} : QStringList{};
        return runScanCommand(extra, home, mode, out, err);
    }

    QElapsedTimer clock;
    clock.start();
    SongCatalogue catalogue;
    const vemo::Status loaded = command == QLatin1String("from-db")
                                    ? load_database(catalogue, home, mode)
                                    : load_file(catalogue, home, mode);
    const qint64 loadMs = clock.restart();
    if (!loaded) {
        err << loaded.message() << '\n';
        return 1;
    }
    if (command == QLatin1String("build-db")) {
        if (vemo::Status written = writeCatalogueDatabase(catalogue, home); !written) {
            err << written.message() << '\n';
            return 1;
        }
    } else {
        writeCatalogueListing(catalogue, out);
    }
    err << "load " << loadMs << " ms, output " << clock.elapsed() << " ms, " << catalogue.count()
        << " songs\n";
    return 0;
}
