#pragma once
// The message boxes, questions and input boxes every window asks the operator, behind one
// interface: the logic of the cores calls it, the windows pass the Qt dialogs (platform_ui's
// QtDialogs), the command line a printing stand-in and the tests a recording fake.
#include <QString>

namespace vemo::platform {

enum class MessageIcon { None, Information, Question, Warning, Error };

// The button a Yes/No question starts on (the one Enter presses).
enum class Preselect { Platform, Yes, No };

// How a question with Yes and No was left: Dismissed is Esc or the window's close button.
enum class Answer { Yes, No, Dismissed };

inline constexpr char16_t kErrorTitle[] = u"エラー";

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A message with an OK button.
    virtual void message(const QString& title, const QString& text, MessageIcon icon) = 0;
    // A question with Yes and No buttons; true for Yes.
    virtual bool askYesNo(const QString& title, const QString& text, MessageIcon icon, Preselect preselected) = 0;
    // The same question where Esc and the close button are an answer of their own, not No. Where
    // a box cannot tell them apart, they read as No.
    virtual Answer askYesNoOrDismiss(const QString& title, const QString& text, MessageIcon icon,
                                     Preselect preselected)
    {
        return askYesNo(title, text, icon, preselected) ? Answer::Yes : Answer::No;
    }
    // An input box with a prompt and an answer to start from; the empty text when cancelled.
    virtual QString askText(const QString& title, const QString& prompt, const QString& defaultAnswer) = 0;

    // A message titled "エラー" with the error icon.
    void showError(const QString& text) { message(QString::fromUtf16(kErrorTitle), text, MessageIcon::Error); }
};

}  // namespace vemo::platform
