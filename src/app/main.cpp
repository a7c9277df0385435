// vemo: a headless command (vemo --help lists them), or the main window.
//
// The program links Qt Core and the rules of the system only. The windows, with Qt Widgets,
// libmpv and libcurl behind them, are in the module vemo-gui.so beside the program file, loaded
// only when no command is given (GuiModule.h): so a scan starts as fast and as small as it can.
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <clocale>
#include <cstdio>
#include <dlfcn.h>

#include "app/CommandLine.h"
#include "app/GuiModule.h"
#include "platform/AppFolder.h"
#include "platform/Memory.h"

namespace {

// Loads the window module from the folder of the program file (symbolic links resolved, so
// <prefix>/bin/vemo finds <prefix>/lib/vemo/vemo-gui.so; the current folder plays no part) and
// runs it.
int runWindows(int& argc, char** argv, const QString& home, const QString& showScreen)
{
    const QString path =
        QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/" VEMO_GUI_MODULE);
    // Every symbol bound now (RTLD_NOW): a module that does not fit the program fails here, with
    // a message, instead of in the middle of the show.
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    auto entry = module ? reinterpret_cast<vemo::app::GuiEntry>(dlsym(module, vemo::app::kGuiEntryName)) : nullptr;
    if (!entry) {
        QTextStream err(stderr);
        err << QStringLiteral("vemo: ウィンドウの部品を読み込めません: ") << QString::fromLocal8Bit(dlerror()) << '\n'
            << QStringLiteral("コマンドは使えます。詳しくは vemo --help を見てください。\n");
        return vemo::app::kExitFailure;
    }
    const QByteArray homeUtf8 = home.toUtf8();
    const QByteArray screenUtf8 = showScreen.toUtf8();
    return entry(&argc, argv, home.isEmpty() ? nullptr : homeUtf8.constData(),
                 showScreen.isEmpty() ? nullptr : screenUtf8.constData());
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace vemo::app;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine line = parseCommandLine(args, commandTable());
    // The folder the files live in. The first start of an installed program makes the user's
    // data folder; a failure there is said, and the start-up's own checks report what is missing.
    const vemo::platform::HomeFolder home = vemo::platform::chooseHomeFolder(line.home);
    if (home.kind == vemo::platform::HomeKind::UserData &&
        (line.kind == CommandLine::Gui || line.kind == CommandLine::Run)) {
        if (const vemo::Status prepared = vemo::platform::prepareUserDataFolder(home.path, vemo::platform::programFolder());
            !prepared) {
            QTextStream(stderr) << QStringLiteral("vemo: ") << prepared.message() << '\n';
        }
    }
    if (line.kind == CommandLine::Gui) {
        vemo::platform::limitAllocatorArenas();
        return runWindows(argc, argv, line.home, line.showScreen);
    }

    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    vemo::platform::setHomeFolder(home);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runHeadless(line, commandTable(), out, err);
}
