// The layouts of the layout module "TAVRO$TAVRO001": the statement report
// "P1$REPORT" and the progress window "P1$PROGRESSWINDOW". Both are kept as
// data in output/tavro001_layout.txt, compiled into the module and read here
// on first use. Safe from any thread: the layouts are read once and never
// change afterwards.
#pragma once

#include "print/report.h"

#include <string>
#include <vector>

namespace tavro::output {

inline constexpr const char* kLayoutModule = "TAVRO$TAVRO001";
inline constexpr const char* kReportName = "P1$REPORT";
inline constexpr const char* kProgressWindowName = "P1$PROGRESSWINDOW";

// A control of the progress window. Positions and sizes are dialog units of
// the window's font.
struct ProgressControlDef {
    enum class Kind { Thermometer, Text, Button };
    int number = 0;
    std::string name; // "?PROGRESS:THERMOMETER"
    Kind kind = Kind::Text;
    int x = 0, y = 0, width = 0, height = 0;
    print::Justify justify = print::Justify::Left;
    std::string text; // UTF-8
    int rangeLow = 0, rangeHigh = 100; // thermometer only
};

struct ProgressWindowDef {
    std::string module; // "TAVRO$TAVRO001"
    std::string name; // "P1$PROGRESSWINDOW"
    std::string title; // "Progress...", replaced at run time
    int width = 0, height = 0; // dialog units
    bool centred = true; // no position of its own
    std::vector<ProgressControlDef> controls;
};

// Both layouts of one layout text.
struct LayoutModule {
    print::ReportDef report;
    ProgressWindowDef progressWindow;
};

// Reads a layout text in the format of tavro001_layout.txt. False with an
// error naming the line and what is wrong in it.
bool parseLayout(const std::string& text, LayoutModule& out, std::string& error);

// The text compiled into the module (UTF-8, as in the source file).
std::string embeddedLayoutText();

// The compiled-in layouts. An error in the compiled-in text is a build
// fault: it is reported by layoutError() and the layouts are then empty.
const print::ReportDef& reportLayout();
const ProgressWindowDef& progressWindowLayout();
const std::string& layoutError();

// The first line of a page-image index (.wsy), in the layout's units: its
// page area, its paper and the height of its first detail band,
// "#REPORT,AT(354,1604,7781,8875),PAPER(256,8500,11000)#DETAIL,AT(,,,240)".
std::string indexFirstLine(const print::ReportDef& layout);

// Registers "P1$REPORT" with the report engine, once per process. False
// with layoutError() when the compiled-in text could not be read.
bool registerReportLayout();

} // namespace tavro::output
