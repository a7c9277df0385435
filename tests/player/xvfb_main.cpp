// Test main for the few tests that need a real X display (the OpenGL video surface, window
// focus): starts its own Xvfb on a free display number, runs the tests on Qt's xcb platform
// against it, and ends the server again. Listing the tests needs no display.
#include <QApplication>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 15000;

// The screen's size and depth; a test executable may define another.
#ifndef VEMO_XVFB_SCREEN
#define VEMO_XVFB_SCREEN "1024x768x24"
#endif

struct Xvfb {
    pid_t pid = -1;
    std::string display;
};

// Starts "Xvfb -displayfd": the server picks a free display and writes its number to the pipe.
bool startXvfb(Xvfb& server)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", VEMO_XVFB_SCREEN, "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    server.pid = pid;
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;  // the server went away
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

void stopXvfb(Xvfb& server)
{
    if (server.pid <= 0)
        return;
    kill(server.pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {  // up to 5 seconds
        if (waitpid(server.pid, nullptr, WNOHANG) == server.pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(server.pid, SIGKILL);
    waitpid(server.pid, nullptr, 0);
}

bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    Xvfb server;
    if (!startXvfb(server)) {
        stopXvfb(server);
        std::fprintf(stderr, "could not start Xvfb (is the xvfb package installed?)\n");
        return 1;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    // OpenGL through EGL, as the program sets it up (VideoSurface::prepareApplication).
    setenv("QT_XCB_GL_INTEGRATION", "xcb_egl", 0);
    int result = 1;
    {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        result = RUN_ALL_TESTS();
    }
    stopXvfb(server);
    return result;
}
