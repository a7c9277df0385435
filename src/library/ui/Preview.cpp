#include "library/ui/Preview.h"

#include <QPointer>

#include "player/frm_testplayer.h"

namespace vemo::library {

void openPreview(QWidget* owner, const QString& title, const QString& path)
{
    // One preview window, reused while it is open; it outlives the library manager and goes with
    // the window that owns the library manager.
    static QPointer<player::frm_testplayer> window;
    if (!window) {
        window = new player::frm_testplayer(owner ? owner->parentWidget() : nullptr);
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->setWindowTitle(title);
    window->show();
    window->raise();
    window->activateWindow();
    window->openAndPlay(path);
}

}  // namespace vemo::library
