// The entry point of vemo-web.so (WebModule.h).
#include <QStringList>
#include <QTextStream>
#include <cstdio>

#include "app/WebModule.h"
#include "platform/AppFolder.h"
#include "webpage/WebCommand.h"

extern "C" __attribute__((visibility("default"))) int vemo_web_main(int argc, const char* const* args,
                                                                     const char* appFolder,
                                                                     const char* onlineFolder, int numberingMode,
                                                                     int startMode)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromUtf8(args[i]);
    const QString home = QString::fromUtf8(appFolder);
    // The module has its own copy of the platform library: it learns the folder here too.
    vemo::platform::setAppFolder(home);
    QTextStream out(stdout), err(stderr);
    return vemo::webpage::runWebCommand(list, {home, QString::fromUtf8(onlineFolder), numberingMode, vemo::platform::startModeOf(startMode)}, out, err);
}
