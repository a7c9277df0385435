// The headless commands of vemo. Each command adds one entry here:
//   {name, usage line (what follows "vemo " in the help), function(args) -> exit status}.
// The function runs with a QCoreApplication and the application folder already set; it prints
// its own results and returns 0 (ok), 1 (failure it reported) or 2 (usage error).
#include "app/CommandLine.h"

#include <cstdio>

#include "app/SettingsStore.h"
#include "catalogue/CatalogueCommands.h"
#include "library/Export.h"
#include "platform/AppFolder.h"
#include "show/SetlistCheck.h"
#include "show/ShowController.h"
#include "webpage/WebCommand.h"

namespace vemo::app {

const std::vector<Command>& commandTable()
{
    static const std::vector<Command> table = {
        {QStringLiteral("scan"), QString::fromUtf8(catalogue::kScanUsage),
         [](const QStringList& args) {
             QTextStream out(stdout), err(stderr);
             const QString home = platform::appFolder();
             return catalogue::runScanCommand(args, home, SettingsStore::peek(home).intEntry(1), out, err);
         }},
        {QStringLiteral("build-db"), QString::fromUtf8(catalogue::kBuildDbUsage),
         [](const QStringList& args) {
             QTextStream out(stdout), err(stderr);
             const QString home = platform::appFolder();
             return catalogue::runBuildDbCommand(args, home, SettingsStore::peek(home).intEntry(1), out, err);
         }},
        {QStringLiteral("export-html"), QString::fromUtf8(library::kExportHtmlUsage),
         [](const QStringList& args) {
             QTextStream out(stdout), err(stderr);
             const QString home = platform::appFolder();
             return library::runExportHtmlCommand(args, home, SettingsStore::peek(home).intEntry(1), out, err);
         }},
        {QStringLiteral("check-setlist"), QString::fromUtf8(show::kCheckSetlistUsage),
         [](const QStringList& args) {
             QTextStream out(stdout), err(stderr);
             const QString home = platform::appFolder();
             const SettingsStore settings = SettingsStore::peek(home);
             return show::runCheckSetlistCommand(
                 args, {home, settings.intEntry(startMode), settings.intEntry(numberingMode)}, out, err);
         }},
        {QStringLiteral("web"), QString::fromUtf8(webpage::kWebUsage),
         [](const QStringList& args) {
             QTextStream out(stdout), err(stderr);
             const QString home = platform::appFolder();
             const SettingsStore settings = SettingsStore::peek(home);
             return webpage::runWebCommand(
                 args, {home, show::resolveOnlineFolder(settings.entry(onlineFolder)), settings.intEntry(numberingMode)},
                 out, err);
         }},
    };
    return table;
}

}  // namespace vemo::app
