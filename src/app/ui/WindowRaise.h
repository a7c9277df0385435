#pragma once
// Windows opened from a menu are modeless, and opening one that is already open only brings it
// forward.
#include <QPointer>
#include <QWidget>

namespace vemo::app {

// Shows the window if hidden, restores it if minimised, raises and activates it.
void bringForward(QWidget* window);

// Opens the window kept in slot with make() unless it is still open, then brings it forward.
// Give the window Qt::WA_DeleteOnClose so that closing it empties the slot, and a parent
// (normally the main window) so that it goes when the program ends.
template <typename Window, typename Make>
Window* openOrRaise(QPointer<Window>& slot, Make&& make)
{
    if (!slot)
        slot = make();
    bringForward(slot);
    return slot;
}

}  // namespace vemo::app
