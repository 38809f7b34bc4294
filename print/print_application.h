// The Qt application object that printing needs, for a program that prints
// pages without windows (tavro statement to a file, a batch worker): a
// QCoreApplication, since the text metrics and the PDF writer read the font
// files themselves and nothing here draws with Qt, so that such a program
// never loads Qt Gui, D-Bus or a platform plugin. A program that shows
// windows makes its QApplication instead. Call once, from the main thread,
// before anything is measured or printed; argc must outlive the application.
#pragma once

#include "platform/export.h"

class QCoreApplication;

// A C name, for the program that finds it with dlsym.
extern "C" TAVRO_EXPORT QCoreApplication* tavro_print_application(int* argc, char** argv);
