#pragma once
// What the web functions need from the windows around them, as small interfaces: message
// boxes, the shell that opens a page in the browser, and the settings store.
#include <QString>
#include <functional>

#include "platform/SettingsEntries.h"

namespace vemo::web {

// The title of message boxes that carry no title of their own (the program's title).
inline constexpr const char16_t* kProgramTitle = u"vemo";

enum class MessageIcon { None, Information, Question, Error };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A message with an OK button.
    virtual void message(const QString& title, const QString& text, MessageIcon icon) = 0;
    // A question with Yes and No buttons; true for Yes.
    virtual bool askYesNo(const QString& title, const QString& text, MessageIcon icon) = 0;
};

class Shell {
public:
    virtual ~Shell() = default;
    // Opens a web page in the user's browser. Failures are not reported.
    virtual void openUrl(const QString& url) = 0;
};

// The settings store as the web functions see it: its entries by name, and the account check's
// replacement of the ID.
struct SettingsAccess {
    platform::SettingsEntries entries;
    std::function<void(const QString& id)> setId;
};

}  // namespace vemo::web
