#pragma once
// The desktop the web windows talk to: Qt message boxes and the browser (QDesktopServices).
#include <QPointer>
#include <QWidget>

#include "web/WebInterfaces.h"

namespace vemo::web {

class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
    void message(const QString& title, const QString& text, MessageIcon icon) override;
    bool askYesNo(const QString& title, const QString& text, MessageIcon icon) override;

private:
    QPointer<QWidget> parent_;
};

class QtShell : public Shell {
public:
    void openUrl(const QString& url) override;
};

}  // namespace vemo::web
