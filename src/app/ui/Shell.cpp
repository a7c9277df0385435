#include "app/ui/Shell.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QMessageBox>
#include <QRandomGenerator>

namespace vemo::app {

void QtShell::message(QWidget* parent, MessageIcon icon, const QString& title, const QString& text)
{
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    if (icon == MessageIcon::Warning)
        boxIcon = QMessageBox::Warning;
    else if (icon == MessageIcon::Critical)
        boxIcon = QMessageBox::Critical;
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

QStringList QtShell::fontFamilies() { return QFontDatabase::families(); }

bool QtShell::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

void QtShell::exitProgram(int code) { QCoreApplication::exit(code); }

double QtShell::random() { return QRandomGenerator::global()->generateDouble(); }

}  // namespace vemo::app
