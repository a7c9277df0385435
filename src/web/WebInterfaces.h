#pragma once
// What the web functions need from the windows around them, as small interfaces: the browser
// that opens a page, and the settings store. Message boxes go through platform::Dialogs.
#include <QString>
#include <functional>

#include "platform/SettingsEntries.h"

namespace vemo::web {

// The title of message boxes that carry no title of their own (the program's title).
inline constexpr const char16_t* kProgramTitle = u"vemo";

class Browser {
public:
    virtual ~Browser() = default;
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
