#pragma once
// The library manager's message boxes and input box on Qt's dialogs.
#include <QPointer>
#include <QWidget>

#include "library/LibraryDialogs.h"

namespace vemo::library {

class QtLibraryDialogs : public LibraryDialogs {
public:
    explicit QtLibraryDialogs(QWidget* parent) : parent_(parent) {}
    void showError(const QString& text) override;
    bool askYesNo(const QString& title, const QString& text) override;
    QString askText(const QString& title, const QString& prompt, const QString& defaultAnswer) override;

private:
    QPointer<QWidget> parent_;
};

}  // namespace vemo::library
