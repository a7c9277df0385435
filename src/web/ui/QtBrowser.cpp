/*
 * Hands an address to the desktop's URL handler, parsing it tolerantly.
 */
#include "web/ui/QtBrowser.h"

#include <QDesktopServices>
#include <QUrl>

namespace vemo::web {

void QtBrowser::openUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

}  // namespace vemo::web
