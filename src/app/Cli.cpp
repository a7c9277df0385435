// The headless commands of vemo. Each command adds one entry here:
//   {name, usage line (what follows "vemo " in the help), function(args) -> exit status}.
// The function runs with a QCoreApplication and the application folder already set; it prints
// its own results and returns 0 (ok), 1 (failure it reported) or 2 (usage error).
#include "app/CommandLine.h"

#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

#include "app/SettingsStore.h"
#include "analysis/AnalyzeCommand.h"
#include "analysis/MediaMeasure.h"
#include "app/AnalyzeModule.h"
#include "app/WebModule.h"
#include "catalogue/CatalogueCommands.h"
#include "library/Export.h"
#include "platform/AppFolder.h"
#include "platform/FileOps.h"
#include "show/SetlistCheck.h"
#include "show/ShowController.h"
#include "show/ShowLog.h"
#include "webpage/WebCommand.h"  // its usage line only; the command is in vemo-web.so

namespace vemo::app {

namespace {

// Loads vemo-web.so from the folder of the program file (as the window module) and runs it.
int runWebModule(const QStringList& args, const QString& home, const QString& onlineFolder, int numberingMode,
                 int startMode)
{
    // /proc/self/exe links to the running program, and canonicalPath resolves links, so the module
    // is found whatever the working directory and even when vemo was started through a symbolic
    // link.
    const QString path =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/" VEMO_WEB_MODULE);
    // RTLD_NOW resolves the module's functions at once, so a missing library or symbol is reported
    // here and not in the middle of a run. RTLD_LOCAL keeps its symbols from serving libraries
    // loaded later.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<WebEntry>(dlsym(module, kWebEntryName)) : nullptr;
    if (!entry) {
        QTextStream err(stderr);
        // dlerror describes the latest failure, be it of dlopen or of dlsym, so no other dl call
        // may come between.
        err << QStringLiteral("vemo: 予約ページの部品を読み込めません: ") << QString::fromLocal8Bit(dlerror()) << '\n';
        return kExitFailure;
    }
    std::vector<QByteArray> utf8;
    for (const QString& a : args)
        utf8.push_back(a.toUtf8());
    // The pointers refer to the byte arrays in utf8, which therefore is complete before this loop
    // and must stay unchanged until entry returns. The list has no closing null pointer; the count
    // passed along is its only bound.
    std::vector<const char*> argv;
    for (const QByteArray& a : utf8)
        argv.push_back(a.constData());
    // The temporary byte arrays behind home and onlineFolder live until the end of this full
    // expression, so they cover the entire call. The module must not keep these pointers after it
    // returns.
    return entry(int(argv.size()), argv.data(), home.toUtf8().constData(), onlineFolder.toUtf8().constData(),
                 numberingMode, startMode);
}

// Ctrl+C during vemo analyze: the measuring stops and what was measured is saved.
std::atomic_bool analyzeInterrupted{false};

// Only sets the flag, because very little may be done inside a signal handler. The work of
// stopping is left to the code that polls it.
void onAnalyzeInterrupt(int) { analyzeInterrupted.store(true); }

// The decoder, from vemo-analyze.so in the folder of the program file (loaded once).
analysis::AnalysisRunner::MeasureFunction loadMeasurer(QString* error)
{
    const QString path =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/" VEMO_ANALYZE_MODULE);
    // The handle is never closed: the function returned below keeps calling into the module.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<MeasureEntry>(dlsym(module, kMeasureEntryName)) : nullptr;
    if (!entry) {
        *error = QStringLiteral("vemo: 音量測定の部品を読み込めません: ") + QString::fromLocal8Bit(dlerror());
        // An empty function tells the caller that loading failed; the reason is in *error.
        return {};
    }
    // Captures nothing but the entry pointer and gives each call its own Measurement, so calls
    // running side by side share no result.
    return [entry](const QByteArray& file, const std::atomic_bool* cancel, player::AudioLayout layout) {
        analysis::Measurement m;
        entry(&file, cancel, int(layout), &m);
        return m;
    };
}

int runAnalyze(const QStringList& args)
{
    QTextStream out(stdout), err(stderr);
    const QString home = platform::appFolder();
    // Both start zeroed, so no flags are set; without SA_RESTART a blocking system call can return
    // early on Ctrl+C.
    struct sigaction action {}, previous {};
    action.sa_handler = &onAnalyzeInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous);
    // loadMeasurer is handed over, not called, which leaves the module unloaded until a
    // measurement is needed. The terminal test looks at stderr, so redirecting stdout does not
    // affect it.
    analysis::AnalyzeOptions options{home, SettingsStore::peek(home).view().numberingMode(),
                                     isatty(STDERR_FILENO) == 1, &analyzeInterrupted, &loadMeasurer};
    const int status = analysis::runAnalyzeCommand(args, options, out, err);
    // Gives Ctrl+C its earlier meaning again once the command is done. The flag itself is not
    // cleared, so a second run in the same process would start out interrupted.
    sigaction(SIGINT, &previous, nullptr);
    return status;
}

}  // namespace

const std::vector<Command>& commandTable()
{
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid. The application folder and settings are read inside the functions, when a command
    // runs, so merely listing the usage lines reads neither.
    static const std::vector<Command> table = {
        {QStringLiteral("scan"), QString::fromUtf8(catalogue::kScanUsage),
         [](const QStringList& args) {
             QTextStream out(stdout), err(stderr);
             const QString home = platform::appFolder();
             return catalogue::runScanCommand(args, home, SettingsStore::peek(home).view().numberingMode(), out, err);
         }},
        {QStringLiteral("build-db"), QString::fromUtf8(catalogue::kBuildDbUsage),
         [](const QStringList& args) {
             QTextStream out(stdout), err(stderr);
             const QString home = platform::appFolder();
             return catalogue::runBuildDbCommand(args, home, SettingsStore::peek(home).view().numberingMode(), out, err);
         }},
        {QStringLiteral("export-html"), QString::fromUtf8(library::kExportHtmlUsage),
         [](const QStringList& args) {
             QTextStream out(stdout), err(stderr);
             const QString home = platform::appFolder();
             return library::runExportHtmlCommand(args, home, SettingsStore::peek(home).view().numberingMode(), out, err);
         }},
        {QStringLiteral("analyze"), QString::fromUtf8(analysis::kAnalyzeUsage), &runAnalyze},
        {QStringLiteral("check-setlist"), QString::fromUtf8(show::kCheckSetlistUsage),
         [](const QStringList& args) {
             QTextStream out(stdout), err(stderr);
             const QString home = platform::appFolder();
             // One snapshot serves both values, so they come from the same reading of the
             // settings.
             const SettingsStore settings = SettingsStore::peek(home);
             return show::runCheckSetlistCommand(
                 args, {home, settings.view().startMode(), settings.view().numberingMode()}, out, err);
         }},
        {QStringLiteral("history"), QString::fromUtf8(show::kHistoryUsage),
         [](const QStringList& args) {
             QTextStream out(stdout), err(stderr);
             return show::runHistoryCommand(args, platform::appFolder(), out, err);
         }},
        {QStringLiteral("web"), QString::fromUtf8(webpage::kWebUsage),
         [](const QStringList& args) {
             const QString home = platform::appFolder();
             const SettingsStore settings = SettingsStore::peek(home);
             const QString online = show::resolveOnlineFolder(settings.view().onlineFolder());
             // What a killed page left half-written: its journal and settings, the request files.
             platform::removeLeftoverTemporaryFiles(home + QStringLiteral("/system"));
             // Both folders are swept before the module starts, since a temporary file of the
             // running page could otherwise be removed while it is being written.
             platform::removeLeftoverTemporaryFiles(online);
             return runWebModule(args, home, online, settings.view().numberingMode(),
                                 settings.view().number(platform::SettingEntry::startMode));
         }},
    };
    return table;
}

}  // namespace vemo::app
