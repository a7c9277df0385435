/*
 * Shows modal Qt message boxes for the web windows and passes addresses to the desktop's URL
 * handler. Both kinds of box force plain text, so markup in a message appears literally.
 */
#include "web/ui/QtWebDesktop.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

namespace vemo::web {

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtMessageBoxes::message(const QString& title, const QString& text, MessageIcon icon)
{
    // parent_ is a QPointer: once the parent widget is gone it reads null and the box opens
    // without a parent.
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtMessageBoxes::askYesNo(const QString& title, const QString& text, MessageIcon icon)
{
    QMessageBox box(qtIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    // Esc or closing the box counts as No.
    return box.exec() == QMessageBox::Yes;
}

void QtShell::openUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url, QUrl::TolerantMode));
}

}  // namespace vemo::web
