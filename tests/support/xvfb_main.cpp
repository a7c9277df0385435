// Test main for the few tests that need a real X display (the OpenGL video surface, window
// focus): starts its own Xvfb on a free display number, runs the tests on Qt's xcb platform
// against it, and ends the server again. Listing the tests needs no display.
#include <QApplication>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>

#include "support/XDisplay.h"

namespace {

constexpr int kStartTimeoutMs = 15000;

// The screen's size and depth; a test executable may define another.
#ifndef VEMO_XVFB_SCREEN
#define VEMO_XVFB_SCREEN "1024x768x24"
#endif

}  // namespace

int main(int argc, char** argv)
{
    using namespace vemo::test;
    ::testing::InitGoogleTest(&argc, argv);
    if (listingTestsOnly(argc, argv)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return RUN_ALL_TESTS();
    }
    XServer server;
    if (!startXServer(server, "Xvfb", {"-screen", "0", VEMO_XVFB_SCREEN, "-nolisten", "tcp", "-noreset"},
                      kStartTimeoutMs)) {
        stopXServer(server);
        std::fprintf(stderr, "could not start Xvfb (is the xvfb package installed?)\n");
        return 1;
    }
    useXDisplay(server.display);
    int result = 1;
    {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        result = RUN_ALL_TESTS();
    }
    stopXServer(server);
    return result;
}
