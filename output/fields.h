// The report's variables by the names the layout gives its field controls:
// the field control named "?MSP:EMPLEADO" shows ws.MSP.EMPLEADO. A name with
// ":N" after the field ("?GLO:EMPRESA:2") is one more control of the same
// variable. The layout reader checks every field control's name against these
// names, and that each variable has a control; createReport binds the
// controls through them. The table is fixed data, safe from any thread.
#pragma once

#include "print/report.h"
#include "record/working_storage.h"

#include <string>
#include <vector>

namespace tavro::output {

// Pictures the RPT fields are held in.
inline constexpr const char* kVlrExcPicture = "n11.2";
inline constexpr const char* kValorPicture = "n13.2B";
inline constexpr const char* kTotalKPicture = "n14.2b";
inline constexpr const char* kTotalPicture = "n13.2b";

// The variable names the statement binds ("?MSP:EMPLEADO"), each once.
const std::vector<std::string>& fieldVariableNames();

// The variable name a field control's name stands for: the name without a
// ":N" instance number after the field.
std::string variableNameOf(const std::string& controlName);

// The variables of a report layout's field controls, in the order the
// controls stand, bound to this call's working storage. The layout's names
// must have been checked (parseLayout does); an unknown name is an error
// that names it.
bool bindFields(const print::ReportDef& layout, WorkingStorage& ws,
    std::vector<print::Variable>& variables, std::string& error);

} // namespace tavro::output
