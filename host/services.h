// Host services the statement module calls: SQL literal rendering, system
// variables, last day of a month, and the print destination dialog.
// FNSQLFMT, LEERVSV and O_LASTDAY are safe from any thread; O_GETDEV fills
// the process-wide SYF settings.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <string>

namespace tavro::host {

// Renders a value as an SQL literal for the right of "=" or ">=": a quoted
// text in which every quote is doubled and nothing can end the literal early,
// so that any code selects exactly the rows of that code.
TAVRO_EXPORT std::string FNSQLFMT(const std::string& value);

// The value of a system variable (VSV.VALOR), or dflt when it is missing or
// the database cannot be read. Never writes.
TAVRO_EXPORT std::string LEERVSV(const std::string& name, uint8_t flag, const std::string& caption,
    const std::string& kind, const std::string& dflt, const std::string& extra1,
    const std::string& extra2);
// Sets (adds or replaces) a system variable; for the host application.
TAVRO_EXPORT bool setSystemVariable(
    const std::string& name, const std::string& value, std::string& error);

// Day number (28..31) of the last day of the month that contains the serial.
TAVRO_EXPORT int32_t O_LASTDAY(int32_t serial);

// Lets the user choose where the report goes, through the installed window
// toolkit (platform/ui.h), and leaves the choice in SYF. Without a choice
// SYF.PROCESO is all blanks. The dialog is offered a file for "Disco" named
// after the loan in the calling thread's MSP buffer, in the user's
// documents folder.
TAVRO_EXPORT void O_GETDEV();

} // namespace tavro::host
