// The working storage of one statement call: the LOC group, the RPT report
// fields, the queues QLI and QCP, the register block, the page-image list,
// the progress counters and the handles of the report, the progress window
// and the preview viewer. Created at entry, released at exit; it also holds
// references to the calling thread's host buffers, so every routine of the
// module reads the loan as ws.MSP, the ledger row as ws.LIB, and so on.
// One instance per call, used only on the calling thread.
#pragma once

#include "host/preview.h"
#include "host/thread_state.h"
#include "platform/sorted_queue.h"
#include "record/progress.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavro::platform {
class ProgressWindow;
} // namespace tavro::platform
namespace tavro::print {
class Report;
} // namespace tavro::print

namespace tavro {

struct LOCGroup {
    uint8_t DIAPRD = 0; // days to the next installment (byte arithmetic)
    uint8_t CONPAG = 0; // 1: payroll deducted capital in the current period
    double PAGINT = 0; // interest taken by payroll in the period
    double PAGCAP = 0; // capital taken by payroll in the period
    std::string ANOPAG = std::string(4, ' ');
    std::string MESPAG = std::string(2, ' ');
    std::string PRDPAG = std::string(2, ' ');
    uint8_t DEBUG = 0; // debug switch
    std::string SQL; // statement text, at most 10039 characters
    std::string APELLNOMB; // employee name, at most 50 characters
    std::string DESCRIPCION; // concept description, at most 30 characters
};
inline constexpr size_t kSqlCapacity = 10040;

// Formatted numbers, blank-filled to their width.
struct RPTGroup {
    std::string VLR_EXC = std::string(11, ' '); // "n11.2"
    std::string VALOR = std::string(13, ' '); // "n13.2B"
    std::string V_KT = std::string(14, ' '); // "n14.2b"
    std::string V_IT = std::string(13, ' '); // "n13.2b"
    std::string V_ST = std::string(13, ' '); // "n13.2b"
    std::string V_MT = std::string(13, ' '); // "n13.2b"
};

// A statement line. FECHA: date serial as digits left-aligned in 8.
struct QLIRecord {
    std::string FECHA = std::string(8, ' ');
    std::string CONCEPTO = std::string(4, ' ');
    double V_K = 0, V_I = 0, V_S = 0, V_M = 0;
    std::string VAL_POR = " ";
    std::string PAGADO = " ";
};

// A commitment falling due on FECHA, with the amount still open.
struct QCPRecord {
    std::string FECHA = std::string(8, ' ');
    double VLRFUT = 0;
};

using QLIQueue = platform::SortedQueue<QLIRecord, &QLIRecord::FECHA>;
using QCPQueue = platform::SortedQueue<QCPRecord, &QCPRecord::FECHA>;

// The 21 computation registers, all zero at entry. Dates as reals.
struct Registers {
    double Saldo = 0, Acum_K = 0, F_Ini = 0, SldTtl = 0, VlrInt = 0;
    int32_t Interes = 0;
    double VlrFut = 0, Cuota = 0, Vlr_Cmp = 0, VlrSeg = 0;
    int32_t DiasFeb = 0, MesIni = 0;
    double DayF = 0, FechaFeb = 0, FechaFin = 0, AnoIni = 0;
    int32_t IdxQcp = 0;
    double DiasInt = 0, BaseAno = 0, TasaPrd = 0;
    int32_t IdxQli = 0;
};

struct WorkingStorage {
    explicit WorkingStorage(host::ThreadState& thread);
    ~WorkingStorage();
    WorkingStorage(const WorkingStorage&) = delete;
    WorkingStorage& operator=(const WorkingStorage&) = delete;

    // The calling thread's host buffers and tables.
    host::ThreadState& host;
    host::MSPRecord& MSP;
    host::LIBRecord& LIB;
    host::CMPRecord& CMP;
    host::EMPRecord& EMP;
    host::TNMRecord& TNM;
    host::FPFRecord& FPF;
    host::MAMRecord& MAM;
    host::CPTRecord& CPT;
    host::CPRRecord& CPR;
    host::PCDRecord& PCD;
    host::RRURecord& RRU;

    LOCGroup LOC;
    RPTGroup RPT;
    QLIQueue QLI;
    QCPQueue QCP;
    std::unique_ptr<Registers> regs; // allocated at entry
    std::vector<std::string> PreviewQueue; // page image file names, page order
    Progress progress;
    std::unique_ptr<print::Report> report;
    std::unique_ptr<platform::ProgressWindow> progressWindow;
    std::unique_ptr<host::PreviewViewer> preview;
    int32_t ResponseCode = 0;
};

// The date text of a serial: its digits left-aligned in 8 characters.
std::string dateText(double serial);
// The serial a date text holds; blanks read as 0.
int32_t dateSerialOf(const std::string& text);

} // namespace tavro
