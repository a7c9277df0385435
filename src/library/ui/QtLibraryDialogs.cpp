/*
 * Shows the library manager's questions and errors in modal Qt boxes, each call returning once the
 * operator has answered. Texts go through shown first.
 */
#include "library/ui/QtLibraryDialogs.h"

#include <QInputDialog>
#include <QMessageBox>

namespace vemo::library {

namespace {

// The texts keep CR LF line ends; Qt's widgets break lines at LF alone.
QString shown(const QString& text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }

}  // namespace

void QtLibraryDialogs::showError(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("エラー"), shown(text), QMessageBox::Ok, parent_);
    box.exec();
}

bool QtLibraryDialogs::askYesNo(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Question, title, shown(text), QMessageBox::Yes | QMessageBox::No, parent_);
    // Closing the box by Escape or its close button counts as No.
    return box.exec() == QMessageBox::Yes;
}

QString QtLibraryDialogs::askText(const QString& title, const QString& prompt, const QString& defaultAnswer)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parent_, title, shown(prompt), QLineEdit::Normal, defaultAnswer, &ok);
    // Cancel and an emptied field both give an empty text, so callers cannot tell them apart.
    return ok ? answer : QString();
}

}  // namespace vemo::library
