/*
 * Makes the application on the heap; nothing here deletes it again.
 */
#include "print/print_application.h"

#include <QCoreApplication>

QCoreApplication* tavro_print_application(int* argc, char** argv)
{
    return new QCoreApplication(*argc, argv);
}
