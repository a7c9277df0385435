#include "platform/ui/QtDialogs.h"

#include <QFontMetrics>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace vemo::platform {

namespace {

QMessageBox::Icon qtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QString QtDialogs::shown(const QString& text) const
{
    if (!style_.crLfLineEnds)
        return text;
    return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

void QtDialogs::message(const QString& title, const QString& text, MessageIcon icon)
{
    QMessageBox box(qtIcon(icon), title, shown(text), QMessageBox::Ok, parent_);
    box.setTextFormat(style_.textFormat);
    box.exec();
}

// The button Enter presses, where the question names one.
static void preselect(QMessageBox& box, Preselect preselected)
{
    if (preselected == Preselect::Yes)
        box.setDefaultButton(QMessageBox::Yes);
    else if (preselected == Preselect::No)
        box.setDefaultButton(QMessageBox::No);
}

bool QtDialogs::askYesNo(const QString& title, const QString& text, MessageIcon icon, Preselect preselected)
{
    QMessageBox box(qtIcon(icon), title, shown(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(style_.textFormat);
    preselect(box, preselected);
    return box.exec() == QMessageBox::Yes;
}

Answer QtDialogs::askYesNoOrDismiss(const QString& title, const QString& text, MessageIcon icon, Preselect preselected)
{
    QMessageBox box(qtIcon(icon), title, shown(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(style_.textFormat);
    preselect(box, preselected);
    // Esc and the close button press a button of their own, which is not shown: otherwise the box
    // takes No for them.
    QPushButton* dismiss = box.addButton(QMessageBox::Cancel);
    dismiss->hide();
    box.setEscapeButton(dismiss);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Yes))
        return Answer::Yes;
    if (box.clickedButton() == box.button(QMessageBox::No))
        return Answer::No;
    return Answer::Dismissed;
}

QString QtDialogs::askText(const QString& title, const QString& prompt, const QString& defaultAnswer)
{
    QInputDialog box(parent_);
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(title);
    box.setLabelText(shown(prompt));
    box.setTextValue(defaultAnswer);
    // The box is wide enough for its whole title in the title bar, beside the window manager's
    // icon and buttons; a short prompt alone would make it narrower than a long title.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    constexpr int kTitleBarRoom = 160;  // the icon, the buttons and the bar's margins
    const int wanted = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleBarRoom;
    // The box's layout sets its size from its contents: the input line asks for the width.
    const QMargins margins = box.layout() ? box.layout()->contentsMargins() : QMargins();
    if (auto* line = box.findChild<QLineEdit*>())
        line->setMinimumWidth(wanted - margins.left() - margins.right());
    if (box.exec() != QDialog::Accepted)
        return QString();
    return box.textValue();
}

}  // namespace vemo::platform
