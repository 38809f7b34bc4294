// Test main: a GUI application on the offscreen platform, so fonts, text
// measurement, painting and printing work without a screen.
#include <QGuiApplication>
#include <cstdlib>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TAVRO_BUILD_DIR", TAVRO_TEST_BUILD_DIR, 1);
    setenv("TAVRO_SOURCE_DIR", TAVRO_TEST_SOURCE_DIR, 1);
    // The application's own texts in English, whatever the tester's locale;
    // a test that wants another language sets it for the process it runs.
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    setenv("LC_MESSAGES", "C", 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
