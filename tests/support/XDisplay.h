#pragma once
// What the tests on a real X server share: starting and ending a server of their own (Xvfb, or
// Xorg with the dummy driver), pointing Qt at it, a window manager for a test suite, running the
// X tools (xdotool, xrandr) and keeping screenshots.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <sys/types.h>
#include <vector>

class QScreen;

namespace vemo::test {

struct XServer {
    pid_t pid = -1;
    std::string display;  // ":N"
};

// Starts `program -displayfd FD arguments...` (the server picks a free display and writes its
// number to FD) and waits up to `timeoutMs` for the number. `ownSession`: the server runs in a
// session of its own, without a controlling terminal. False when no number came; the server may
// be running all the same (stopXServer ends it).
bool startXServer(XServer& server, const char* program, const std::vector<std::string>& arguments,
                  int timeoutMs, bool ownSession = false);
// SIGTERM, then SIGKILL after 5 seconds.
void stopXServer(XServer& server);

// Whether the test executable was only asked for its list of tests (no display needed).
bool listingTestsOnly(int argc, char** argv);
// Qt on the xcb platform against the display, OpenGL through EGL as the program sets it up.
void useXDisplay(const std::string& display);

// Runs a program to its end within `ms` (killed after); true when it exited normally with 0.
bool runProgram(const QString& program, const QStringList& arguments, int ms = 20000,
                QByteArray* standardOutput = nullptr);
// Gives the window (its X id) the focus the way a user would, then presses the keys (xdotool's
// names) there; true when both steps worked.
bool pressKeysOn(const QString& windowId, const QStringList& keys);

// openbox for a test suite: started on construction, ended on destruction.
class WindowManager {
public:
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;
    // Empty once openbox manages windows (it answers xdotool for the desktops within 10 s);
    // otherwise what went wrong.
    const std::string& failure() const { return failure_; }

private:
    QProcess process_;
    std::string failure_;
};

// A test suite under openbox: the window manager starts before the suite's first test (a failure
// to start fails the suite) and ends after its last.
class UnderWindowManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() { startWindowManager(); }
    static void TearDownTestSuite() { stopWindowManager(); }
    static void startWindowManager();
    static void stopWindowManager();

private:
    static WindowManager* windowManager_;
};

// The whole picture of the primary screen, or of the given one (a test failure and a null
// picture when there is no such screen), as the audience or the operator sees it.
QImage grabScreen();
QImage grabScreen(QScreen* screen);
// Saves the picture into the folder VEMO_SHOTS names, when it names one.
void keepShot(const QImage& shot, const QString& name);
// Saves the picture into `folder` (made when missing); its path.
QString saveShot(const QImage& shot, const QString& folder, const QString& name);

}  // namespace vemo::test
