#pragma once
// The questions and messages of the library manager, behind an interface so that tests can
// answer them. The window passes the Qt implementation (library_ui).
#include <QString>

namespace vemo::library {

class LibraryDialogs {
public:
    virtual ~LibraryDialogs() = default;
    // A message box with the title "エラー", the stop icon and an OK button.
    virtual void showError(const QString& text) = 0;
    // A message box with the question icon and the buttons Yes and No; true for Yes.
    virtual bool askYesNo(const QString& title, const QString& text) = 0;
    // An input box with a prompt and a default answer; the empty text when cancelled.
    virtual QString askText(const QString& title, const QString& prompt, const QString& defaultAnswer) = 0;
};

}  // namespace vemo::library
