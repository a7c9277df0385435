#pragma once
// The browser the web windows open pages in (QDesktopServices).
#include "web/WebInterfaces.h"

namespace vemo::web {

class QtBrowser : public Browser {
public:
    void openUrl(const QString& url) override;
};

}  // namespace vemo::web
