#pragma once
// A Shell and message boxes that record instead of acting, for the window tests.
#include <QApplication>
#include <QList>
#include <QUrl>
#include <QWidget>
#include <deque>

#include "app/ui/Shell.h"
#include "platform/Dialogs.h"

namespace vemo::test {

class FakeShell : public vemo::app::Shell, public vemo::platform::Dialogs {
public:
    struct Message {
        vemo::platform::MessageIcon icon;
        QString title;
        QString text;
        bool splashVisible;  // whether a splash window was on screen when the box opened
    };
    QList<Message> messages;
    QStringList fonts{"DejaVu Sans", "メイリオ", "Noto Sans CJK JP"};
    QList<QUrl> opened;
    bool openResult = true;
    QList<int> exits;
    std::deque<double> randoms;

    void message(const QString& title, const QString& text, vemo::platform::MessageIcon icon) override
    {
        bool splash = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            splash = splash || (w->objectName() == "frm_logo" && w->isVisible());
        messages.append({icon, title, text, splash});
    }
    // The main window asks no questions.
    bool askYesNo(const QString&, const QString&, vemo::platform::MessageIcon, vemo::platform::Preselect) override
    {
        return false;
    }
    QString askText(const QString&, const QString&, const QString&) override { return {}; }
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
