// The Qt application object that printing needs, for a program that prints
// pages without windows (tavro statement to a file, a batch worker). It is
// made here, in the printing library, so that such a program links no Qt
// Gui of its own and loads it only with this library: today the text
// metrics (QFontMetricsF, QRawFont) and the PDF engine (QPdfWriter) work only
// under a QGuiApplication, on Qt's offscreen platform when none is named.
// A program that shows windows makes its QApplication instead. Call once,
// from the main thread, before anything is measured or printed; argc must
// outlive the application.
#pragma once

#include "platform/export.h"

class QCoreApplication;

// A C name, for the program that finds it with dlsym.
extern "C" TAVRO_EXPORT QCoreApplication* tavro_print_application(int* argc, char** argv);
