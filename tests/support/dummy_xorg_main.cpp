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
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

#include "support/XDisplay.h"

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

bool writeConfig(const QString& folder)
{
    QFile config(folder + QStringLiteral("/xorg.conf"));
    if (!config.open(QIODevice::WriteOnly) || config.write(kConfig) != qint64(sizeof kConfig - 1))
        return false;
    config.close();
    return QDir().mkpath(folder + QStringLiteral("/conf.d"));
}

bool startXorg(vemo::test::XServer& server, const QString& folder)
{
    if (!writeConfig(folder))
        return false;
    const std::string path = folder.toLocal8Bit().toStdString();
    // In a session of its own, with no controlling terminal: Xorg leaves the consoles alone.
    return vemo::test::startXServer(server, "Xorg",
                                    {"-config", path + "/xorg.conf", "-configdir", path + "/conf.d", "-logfile",
                                     path + "/xorg.log", "-noreset", "-nolisten", "tcp", "-ac",
                                     // On a machine with consoles the server shares the current
                                     // one and never switches.
                                     "-novtswitch", "-sharevts"},
                                    kStartTimeoutMs, /*ownSession=*/true);
}

bool xrandr(const QStringList& arguments) { return vemo::test::runProgram(QStringLiteral("xrandr"), arguments, 10000); }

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
    if (vemo::test::listingTestsOnly(argc, argv))
        return runOffscreen(argc, argv, "listing");
    if (geteuid() != 0)
        return runOffscreen(argc, argv, "Xorg with a configuration of its own needs root");
    if (access("/usr/lib/xorg/modules/drivers/dummy_drv.so", R_OK) != 0)
        return runOffscreen(argc, argv, "no dummy video driver (xserver-xorg-video-dummy)");

    QTemporaryDir folder;
    vemo::test::XServer server;
    if (!folder.isValid() || !startXorg(server, folder.path())) {
        vemo::test::stopXServer(server);
        std::fprintf(stderr, "could not start Xorg with the dummy driver (log: %s/xorg.log)\n",
                     qPrintable(folder.path()));
        folder.setAutoRemove(false);
        return 1;
    }
    vemo::test::useXDisplay(server.display);
    setenv("VEMO_DUMMY_DISPLAY", server.display.c_str(), 1);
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
    vemo::test::stopXServer(server);
    return result;
}
