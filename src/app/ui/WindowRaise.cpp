/*
 * Makes a window visible before raising and activating it; null is ignored.
 */
#include "app/ui/WindowRaise.h"

namespace vemo::app {

void bringForward(QWidget* window)
{
    if (!window)
        return;
    // showNormal also shows a hidden window.
    if (window->isMinimized())
        window->showNormal();
    else if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace vemo::app
