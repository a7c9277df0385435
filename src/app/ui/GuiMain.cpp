// The entry point of the window module vemo-gui.so (GuiModule.h): the main window and
// everything it opens.
#include <QApplication>
#include <clocale>

#include "app/GuiModule.h"
#include "app/ui/Shell.h"
#include "app/ui/WindowWiring.h"
#include "app/ui/frm_main.h"
#include "platform/AppFolder.h"
#include "platform/QtTranslations.h"
#include "player/VideoSurface.h"

extern "C" Q_DECL_EXPORT int vemo_gui_main(int* argc, char** argv, const char* home, const char* showScreen)
{
    using namespace vemo::app;
    vemo::player::VideoSurface::prepareApplication();
    QApplication app(*argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Standard buttons in Japanese; without Qt's translation they stay in English.
    vemo::platform::installQtTranslations();
    // The program ends only through the main window (close or "終了(&Q)").
    app.setQuitOnLastWindowClosed(false);
    // The module holds its own copy of the platform layer: the folder is chosen here too (the
    // same choice as the program's, which has already made it ready).
    vemo::platform::setHomeFolder(vemo::platform::chooseHomeFolder(home ? QString::fromUtf8(home) : QString()));

    QtShell shell;
    frm_main main(shell);
    wireWindows(main, main.logic().settings(), showScreen ? QString::fromUtf8(showScreen) : QString());
    if (!main.start())
        return 1;
    return app.exec();
}
