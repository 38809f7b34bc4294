// The per-thread host state: one set of record buffers, tables and
// request/response bytes for each thread, created on the thread's first use
// and released when the thread ends. A call takes its thread's instance at
// entry and uses only that one.
#pragma once

#include "platform/export.h"

#include "host/records.h"
#include "host/table.h"

#include <cstdint>

namespace tavro::host {

struct ThreadState {
    MSPRecord MSP;
    LIBRecord LIB;
    CMPRecord CMP;
    EMPRecord EMP;
    TNMRecord TNM;
    FPFRecord FPF;
    MAMRecord MAM;
    CPTRecord CPT;
    CPRRecord CPR;
    PCDRecord PCD;
    RRURecord RRU;
    VSVRecord VSV;

    // The tables, each bound to its buffer above; get() works by the keys
    // CMPLLAVE, EMPLLAVE, TNMLLAVE, FPFLLAVE, CPTLLAVE and PCDLLAVE.
    Table<MSPRecord> MSPTable { MSP };
    Table<LIBRecord> LIBTable { LIB };
    Table<CMPRecord> CMPTable { CMP };
    Table<EMPRecord> EMPTable { EMP };
    Table<TNMRecord> TNMTable { TNM };
    Table<FPFRecord> FPFTable { FPF };
    Table<MAMRecord> MAMTable { MAM };
    Table<CPTRecord> CPTTable { CPT };
    Table<CPRRecord> CPRTable { CPR };
    Table<PCDRecord> PCDTable { PCD };
    Table<RRURecord> RRUTable { RRU };
    Table<VSVRecord> VSVTable { VSV };

    uint8_t GLOBALREQUEST = 0;
    uint8_t GLOBALRESPONSE = 0;
};

// The calling thread's instance.
TAVRO_EXPORT ThreadState& threadState();

} // namespace tavro::host
