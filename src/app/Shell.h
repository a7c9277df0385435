#pragma once
// What the windows of the application shell ask of the desktop: the font list, opening a
// document or URL, ending the program and random numbers (message boxes go through
// platform::Dialogs). The program uses QtShell (app/ui/Shell.h); tests pass a recording fake.
#include <QString>
#include <QStringList>
#include <QUrl>

namespace vemo::app {

class Shell {
public:
    virtual ~Shell() = default;
    // The names of the installed fonts.
    virtual QStringList fontFamilies() = 0;
    // Opens a document or URL with the desktop's associated program; false when that failed.
    virtual bool openUrl(const QUrl& url) = 0;
    // Ends the program at once: no window runs its own closing step.
    virtual void exitProgram(int code) = 0;
    // A uniform random number in [0, 1).
    virtual double random() = 0;
};

}  // namespace vemo::app
