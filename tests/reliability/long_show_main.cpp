// The long show's own test main: the application runs on the virtual clock, so every QTimer of the
// show fires in virtual time when the test moves the clock.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "VirtualClock.h"

int main(int argc, char** argv)
{
    QCoreApplication::setEventDispatcher(
        new vemo::reliability::VirtualClock(QDateTime(QDate(2024, 5, 1), QTime(17, 55, 0))));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
