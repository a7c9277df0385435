/*
 * Passes each request of the shell interface straight to Qt.
 */
#include "app/ui/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QRandomGenerator>

namespace vemo::app {

QStringList QtShell::fontFamilies() { return QFontDatabase::families(); }

bool QtShell::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

// Asks the running event loop to stop, so control first returns to the caller.
void QtShell::exitProgram(int code) { QCoreApplication::exit(code); }

double QtShell::random() { return QRandomGenerator::global()->generateDouble(); }

}  // namespace vemo::app
