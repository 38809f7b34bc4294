// The host's globals. GLO and SYF are single process-wide objects shared by
// all threads without a lock, as the host defines them; GLOBALREQUEST and
// GLOBALRESPONSE live in the per-thread state (thread_state.h).
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <string>

namespace tavro::host {

struct GLOGroup {
    std::string EMPRESA; // company name, 100 characters
    int32_t FECHA = 0; // print date, date serial
    int32_t HORA = 0; // print time, hundredths of a second since midnight + 1
    std::string USUARIO; // user, 30 characters
};

// The print settings that O_GETDEV fills. Fixed texts are blank-filled to
// their width; GENPRINT alone is held without padding.
struct SYFGroup {
    std::string PROCESO = std::string(25, ' ');
    std::string DESTINO = std::string(9, ' ');
    std::string GENPRINT; // at most 30 characters
    std::string TMPFILE = std::string(60, ' ');
    std::string SAVPRINTER = std::string(30, ' ');
    int16_t NCOPIAS = 1;
    uint8_t SLCFONT = 0;
    std::string TYPEFACE = std::string(20, ' ');
    int32_t FONTSIZE = 0;
    int32_t FONTCOLOR = 0;
    int32_t FONTSTYLE = 0;
    uint8_t LANDSCAPE = 0;
};

extern TAVRO_EXPORT GLOGroup GLO;
extern TAVRO_EXPORT SYFGroup SYF;

} // namespace tavro::host
