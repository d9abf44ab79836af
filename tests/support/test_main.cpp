#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// Every test runs with a Qt application, so window and timer code works
// without a display unless a test asks for one.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
