/*
 * Runs an X server as a child process, points Qt's environment at it and works its screen through
 * outside tools. startXServer fills in the XServer that stopXServer later ends, and its display is
 * what useXDisplay takes, which has to happen before the QGuiApplication is created because Qt
 * reads those variables then. runProgram carries the xdotool calls, both for key presses and for
 * finding out whether the window manager answers. Pictures come from grabScreen and reach the disk
 * through saveShot, which keepShot calls only when a folder is named.
 */
#include "support/XDisplay.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace vemo::test {

bool startXServer(XServer& server, const char* program, const std::vector<std::string>& arguments,
                  int timeoutMs, bool ownSession)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const std::string fd = std::to_string(fds[1]);
    // These pointers lead into `fd` and `arguments`, which stay alive until the exec. A pipe whose
    // write end is 6 gives "-displayfd 6".
    std::vector<const char*> argv{program, "-displayfd", fd.c_str()};
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        // Only the read end is closed: the write end has to stay open across the exec, since the
        // server writes its number there.
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        if (ownSession)
            setsid();
        execvp(program, const_cast<char* const*>(argv.data()));
        // Reached only when the exec failed. _exit skips the exit handlers and buffered output
        // copied from the parent.
        _exit(127);
    }
    // Without this the parent would itself hold the pipe open, and the read below would never see
    // the end of file when the server dies.
    close(fds[1]);
    // Stored before the wait, so stopXServer can end the server even when no number comes.
    server.pid = pid;
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        // Waits in slices of 100 ms so that the deadline is looked at again while the server is
        // silent.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;  // the server went away
        // The number may come in pieces; the newline marks it complete. "99\n" ends up as display
        // ":99".
        number.append(buffer, size_t(n));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    if (number.empty())
        return false;
    server.display = ":" + number;
    return true;
}

void stopXServer(XServer& server)
{
    // kill() with 0 or -1 would signal a whole process group or every process it may reach, so a
    // server that never started must stop here.
    if (server.pid <= 0)
        return;
    kill(server.pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {  // up to 5 seconds
        // With WNOHANG this gives 0 while the server still runs and its pid once it has ended and
        // been reaped.
        if (waitpid(server.pid, nullptr, WNOHANG) == server.pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(server.pid, SIGKILL);
    waitpid(server.pid, nullptr, 0);
}

bool listingTestsOnly(int argc, char** argv)
{
    // Compares just the 18 characters of the flag's name, so a form with a value after it matches
    // too.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    return false;
}

void useXDisplay(const std::string& display)
{
    // The 1 replaces a value already set; the 0 used for QT_XCB_GL_INTEGRATION lets the caller's
    // own choice stand.
    setenv("DISPLAY", display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    // OpenGL through EGL, as the program sets it up (VideoSurface::prepareApplication).
    setenv("QT_XCB_GL_INTEGRATION", "xcb_egl", 0);
}

bool runProgram(const QString& program, const QStringList& arguments, int ms, QByteArray* standardOutput)
{
    QProcess process;
    process.start(program, arguments);
    // Also false when the program could not be started, so a missing tool reads as a failed run.
    if (!process.waitForFinished(ms)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    // Handed over whatever the exit code; after a timeout the caller's bytes stay untouched.
    if (standardOutput)
        *standardOutput = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool pressKeysOn(const QString& windowId, const QStringList& keys)
{
    // --sync waits until the window is active; the keys go to whichever window has the focus, so
    // they are not sent if this step fails.
    return runProgram(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), windowId}) &&
           runProgram(QStringLiteral("xdotool"), QStringList{QStringLiteral("key")} + keys);
}

WindowManager::WindowManager()
{
    process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!process_.waitForStarted(5000)) {
        failure_ = "openbox did not start (is the openbox package installed?)";
        return;
    }
    // The manager is at work once it answers for the desktops (xdotool asks the root window).
    if (!waitFor([] { return runProgram(QStringLiteral("xdotool"), {QStringLiteral("get_desktop")}); }, 10000))
        failure_ = "openbox manages no window: " + process_.readAllStandardError().toStdString();
}

WindowManager::~WindowManager() { endProcess(process_); }

WindowManager* UnderWindowManager::windowManager_ = nullptr;

void UnderWindowManager::startWindowManager()
{
    // Assigned before the assertion, which returns from the function on failure, so
    // stopWindowManager still has the object to delete.
    windowManager_ = new WindowManager;
    ASSERT_EQ(windowManager_->failure(), "");
}

void UnderWindowManager::stopWindowManager()
{
    delete windowManager_;
    windowManager_ = nullptr;
}

QImage grabScreen() { return grabScreen(QGuiApplication::primaryScreen()); }

QImage grabScreen(QScreen* screen)
{
    if (!screen) {
        ADD_FAILURE() << "no such screen to grab";
        return {};
    }
    // Window id 0 stands for the whole screen.
    return screen->grabWindow(0).toImage();
}

void keepShot(const QImage& shot, const QString& name)
{
    const QByteArray folder = qgetenv("VEMO_SHOTS");
    if (!folder.isEmpty())
        saveShot(shot, QString::fromLocal8Bit(folder), name);
}

QString saveShot(const QImage& shot, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name;
    // The image format follows from the suffix of `name`, such as ".png".
    shot.save(path);
    return path;
}

}  // namespace vemo::test
