#include <gtest/gtest.h>

#include <QApplication>

// Widgets need one application object for the whole test program.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
