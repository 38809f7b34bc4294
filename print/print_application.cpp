#include "print/print_application.h"

#include <QGuiApplication>

#include <cstdlib>

QCoreApplication* tavro_print_application(int* argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QGuiApplication(*argc, argv);
}
