// The entry point of vemo-analyze.so (AnalyzeModule.h).
#include <QStringList>
#include <QTextStream>
#include <QThread>
#include <atomic>
#include <cstdio>

#include "analysis/AnalyzeCommand.h"
#include "app/AnalyzeModule.h"
#include "platform/AppFolder.h"

extern "C" __attribute__((visibility("default"))) int vemo_analyze_main(int argc, const char* const* args,
                                                                         const char* appFolder, int numberingMode,
                                                                         int progressLine,
                                                                         const volatile int* interrupted)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromUtf8(args[i]);
    const QString home = QString::fromUtf8(appFolder);
    // The module has its own copy of the platform library: it learns the folder here too.
    vemo::platform::setAppFolder(home);
    // The program's signal handler sets a plain flag; a small watcher carries it to the run.
    std::atomic_bool cancel{false};
    std::atomic_bool done{false};
    QThread* watcher = QThread::create([&] {
        while (!done.load()) {
            if (interrupted && *interrupted)
                cancel.store(true);
            QThread::msleep(50);
        }
    });
    watcher->start();
    QTextStream out(stdout), err(stderr);
    const int status = vemo::analysis::runAnalyzeCommand(list, {home, numberingMode, progressLine != 0, &cancel}, out, err);
    done.store(true);
    watcher->wait();
    delete watcher;
    return status;
}
