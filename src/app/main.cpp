// vemo: the main window, or a headless command (vemo --help lists them).
#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>
#include <clocale>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/ui/Shell.h"
#include "app/ui/WindowWiring.h"
#include "app/ui/frm_main.h"
#include "platform/AppFolder.h"

int main(int argc, char** argv)
{
    using namespace vemo::app;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine line = parseCommandLine(args, commandTable());

    if (line.kind != CommandLine::Gui) {
        QCoreApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        if (!line.home.isEmpty())
            vemo::platform::setAppFolder(line.home);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return runHeadless(line, commandTable(), out, err);
    }

    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // The program ends only through the main window (close or "終了(&Q)").
    app.setQuitOnLastWindowClosed(false);
    if (!line.home.isEmpty())
        vemo::platform::setAppFolder(line.home);

    QtShell shell;
    frm_main main(shell);
    wireWindows(main, main.settings());
    if (!main.start())
        return 1;
    return app.exec();
}
