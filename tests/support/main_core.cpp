/*
 * Runs the linked GoogleTest tests under a windowless Qt application.
 */
#include <QCoreApplication>
#include <clocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    // Set after QCoreApplication, whose constructor adopts the environment's locale on Unix.
    std::setlocale(LC_NUMERIC, "C");
    return RUN_ALL_TESTS();
}
