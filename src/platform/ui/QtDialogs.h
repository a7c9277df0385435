#pragma once
// The operator's dialogs on Qt: QMessageBox and QInputDialog, modal to one window.
#include <QPointer>
#include <QWidget>

#include "platform/Dialogs.h"

namespace vemo::platform {

class QtDialogs : public Dialogs {
public:
    // How a window's texts are shown in its boxes.
    struct Style {
        // Qt::AutoText lets Qt decide whether a text is rich text; Qt::PlainText shows every
        // character as it stands.
        Qt::TextFormat textFormat = Qt::AutoText;
        // The texts keep CR LF line ends (Qt's widgets break lines at LF alone).
        bool crLfLineEnds = false;
    };

    explicit QtDialogs(QWidget* parent) : parent_(parent) {}
    QtDialogs(QWidget* parent, Style style) : parent_(parent), style_(style) {}

    void message(const QString& title, const QString& text, MessageIcon icon) override;
    bool askYesNo(const QString& title, const QString& text, MessageIcon icon, Preselect preselected) override;
    Answer askYesNoOrDismiss(const QString& title, const QString& text, MessageIcon icon,
                             Preselect preselected) override;
    QString askText(const QString& title, const QString& prompt, const QString& defaultAnswer) override;

private:
    QString shown(const QString& text) const;

    QPointer<QWidget> parent_;
    Style style_;
};

}  // namespace vemo::platform
