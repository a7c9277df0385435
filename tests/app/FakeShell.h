#pragma once
// A Shell and message boxes that record instead of acting, for the window tests.
#include <QApplication>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <deque>

#include "app/Shell.h"
#include "support/RecordingDialogs.h"

namespace vemo::test {

class FakeShell : public vemo::app::Shell, public RecordingDialogs {
public:
    FakeShell()
    {
        onBox = [this](const Box&) {
            bool splash = false;
            for (QWidget* w : QApplication::topLevelWidgets())
                splash = splash || (w->objectName() == "frm_logo" && w->isVisible());
            splashVisible.append(splash);
        };
    }
    // Per box (boxes), whether a splash window was on screen when it opened.
    QList<bool> splashVisible;
    QStringList fonts{"DejaVu Sans", "メイリオ", "Noto Sans CJK JP"};
    QList<QUrl> opened;
    bool openResult = true;
    QList<int> exits;
    std::deque<double> randoms;

    QStringList fontFamilies() override { return fonts; }
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return openResult;
    }
    void exitProgram(int code) override { exits.append(code); }
    double random() override
    {
        if (randoms.empty())
            return 0.5;
        const double r = randoms.front();
        randoms.pop_front();
        return r;
    }
};

}  // namespace vemo::test
