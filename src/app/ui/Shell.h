#pragma once
// The desktop's services as Qt gives them (the interface is app/Shell.h).
#include "app/Shell.h"

namespace vemo::app {

class QtShell : public Shell {
public:
    QStringList fontFamilies() override;
    bool openUrl(const QUrl& url) override;
    void exitProgram(int code) override;
    double random() override;
};

}  // namespace vemo::app
