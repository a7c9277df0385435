// Test main for the tests that need a display Qt sees as two screens: Xorg with the dummy video
// driver (Xvfb gives Qt one screen only). It writes a configuration into a temporary folder,
// starts its own Xorg on a free display number (-displayfd), lays out two monitors with xrandr
// (DUMMY0 1280x720 primary on the left, DUMMY1 1280x720 on its right), runs the tests on Qt's
// xcb platform against it and ends the server again. The DISPLAY the tests got is in
// VEMO_DUMMY_DISPLAY.
//
// Xorg with a configuration of its own needs root. Without root, or without the dummy driver,
// the tests skip themselves (VEMO_NO_DUMMY_XORG says why) on the offscreen platform.
#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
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

constexpr int kStartTimeoutMs = 20000;

// Wide sync ranges so that every mode up to 3840x2160 is allowed; the virtual screen holds a
// 1280x720 monitor beside a 3840x2160 one.
const char kConfig[] = R"(Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 256000
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 5120 2160
    EndSubSection
EndSection
Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
EndSection
)";

struct Server {
    pid_t pid = -1;
    std::string display;
};

bool startXorg(Server& server, const QString& folder)
{
    const QByteArray config = (folder + "/xorg.conf").toLocal8Bit();
    const QByteArray configDir = (folder + "/conf.d").toLocal8Bit();
    const QByteArray log = (folder + "/xorg.log").toLocal8Bit();
    FILE* f = std::fopen(config.constData(), "w");
    if (!f)
        return false;
    std::fputs(kConfig, f);
    std::fclose(f);
    mkdir(configDir.constData(), 0700);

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
        setsid();  // no controlling terminal: Xorg leaves the consoles alone
        const std::string fd = std::to_string(fds[1]);
        execlp("Xorg", "Xorg", "-displayfd", fd.c_str(), "-config", config.constData(), "-configdir",
               configDir.constData(), "-logfile", log.constData(), "-noreset", "-nolisten", "tcp", "-ac",
               // On a machine with consoles the server shares the current one and never switches.
               "-novtswitch", "-sharevts", static_cast<char*>(nullptr));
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
            break;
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

void stopServer(Server& server)
{
    if (server.pid <= 0)
        return;
    kill(server.pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(server.pid, nullptr, WNOHANG) == server.pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(server.pid, SIGKILL);
    waitpid(server.pid, nullptr, 0);
}

bool xrandr(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xrandr"), arguments);
    if (!p.waitForFinished(10000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool listingOnly(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0)
            return true;
    return false;
}

int runOffscreen(int argc, char** argv, const char* why)
{
    setenv("VEMO_NO_DUMMY_XORG", why, 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (listingOnly(argc, argv))
        return runOffscreen(argc, argv, "listing");
    if (geteuid() != 0)
        return runOffscreen(argc, argv, "Xorg with a configuration of its own needs root");
    if (access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0)
        return runOffscreen(argc, argv, "no dummy video driver (xserver-xorg-video-dummy)");

    QTemporaryDir folder;
    Server server;
    if (!folder.isValid() || !startXorg(server, folder.path())) {
        stopServer(server);
        std::fprintf(stderr, "could not start Xorg with the dummy driver (log: %s/xorg.log)\n",
                     qPrintable(folder.path()));
        folder.setAutoRemove(false);
        return 1;
    }
    setenv("DISPLAY", server.display.c_str(), 1);
    setenv("VEMO_DUMMY_DISPLAY", server.display.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("QT_XCB_GL_INTEGRATION", "xcb_egl", 0);
    // Two monitors side by side before Qt starts, so that it finds both.
    const bool laidOut =
        xrandr({"--output", "DUMMY0", "--mode", "1280x720", "--pos", "0x0", "--primary"}) &&
        xrandr({"--addmode", "DUMMY1", "1280x720"}) &&
        xrandr({"--output", "DUMMY1", "--mode", "1280x720", "--right-of", "DUMMY0"});
    int result = 1;
    if (!laidOut) {
        std::fprintf(stderr, "xrandr could not lay out the two monitors\n");
    } else {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        result = RUN_ALL_TESTS();
    }
    stopServer(server);
    return result;
}
