// Shared set-up of the schedule tests: a temporary SQLite host database, a
// thread state of the test's own with cleared buffers, the working storage of
// one call over it with its registers allocated, a recording window toolkit
// and a recorder of the progress the schedule reports. Helpers make dates, read the trace back and
// set the loan up in one line each.
#pragma once

#include "diagnostics/trace.h"
#include "host/database.h"
#include "host/services.h"
#include "host/thread_state.h"
#include "platform/date.h"
#include "platform/picture.h"
#include "platform/ui.h"
#include "record/working_storage.h"
#include "schedule/progress_report.h"
#include "support/fixtures.h"
#include "support/recording_ui.h"

#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavro::test {

// The schedule's progress as it was reported: the title of every item, in
// order, and its messages, each also shown by the installed toolkit as the
// flow shows them.
struct RecordingProgress final : schedule::ProgressReport {
    void item(const std::string& title) override { items.push_back(title); }
    void message(const std::string& text) override
    {
        messages.push_back(text);
        platform::ui().messageBox(text);
    }
    void stop(const std::string& text) override
    {
        stops.push_back(text);
        platform::stopMessage(text);
    }
    std::vector<std::string> items;
    std::vector<std::string> messages;
    std::vector<std::string> stops;
};

// dd.mm.yyyy as a date serial.
inline int32_t dmy(int day, int month, int year)
{
    return platform::dateSerial(month, day, year);
}

class ScheduleTest : public ::testing::Test {
protected:
    // The database the test runs on; a test on PostgreSQL without a server
    // for the run is skipped.
    virtual Backend backend() const { return Backend::Sqlite; }

    void SetUp() override
    {
        db = std::make_unique<TempDatabase>(backend());
        if (backend() == Backend::Postgres && pgUri().empty())
            GTEST_SKIP() << db->skipReason();
        ASSERT_TRUE(db->available()) << db->skipReason();
        platform::installUi(
            std::make_unique<RecordingUi>(platform::DestinationChoice {}, true, shown));
        host::clearRecord(state.MSP);
        host::clearRecord(state.LIB);
        host::clearRecord(state.CMP);
        host::clearRecord(state.EMP);
        host::clearRecord(state.TNM);
        host::clearRecord(state.CPR);
        host::clearRecord(state.PCD);
        ws.regs = std::make_unique<Registers>();
    }

    void TearDown() override { platform::installUi(nullptr); }

    // The trace rows in the order written, without their trailing blanks;
    // the rows the trace still holds back are written first.
    std::vector<std::string> traceLines()
    {
        diagnostics::flushTrace(ws);
        std::vector<std::string> lines;
        QSqlQuery q(host::connection());
        q.setForwardOnly(true);
        EXPECT_TRUE(q.exec(QStringLiteral("SELECT LINEA FROM RRU ORDER BY ID")));
        while (q.next())
            lines.push_back(platform::clip(q.value(0).toString().toStdString()));
        return lines;
    }

    void switchTraceOn()
    {
        std::string error;
        ASSERT_TRUE(host::setSystemVariable("Tavro:Debug", "1", error)) << error;
    }

    // The loan of employee "E1", number "77", in the MSP buffer.
    host::MSPRecord& loan()
    {
        if (state.MSP.EMPLEADO.empty()) {
            state.MSP.EMPLEADO = "E1";
            state.MSP.N_PRESTAMO = "77";
        }
        return state.MSP;
    }

    // A ledger row of loan E1/77 with the codes that decide what it fills.
    static host::LIBRecord ledgerRow(int32_t fecha, const std::string& tpCuota,
        const std::string& tpCpto, double valor, double acumPag = 0,
        const std::string& cptoAsoc = "K01")
    {
        host::LIBRecord r = ledgerRecord("E1", "77", fecha, valor);
        r.TP_CUOTA = tpCuota;
        r.TP_CPTO = tpCpto;
        r.ACUM_PAG = acumPag;
        r.CPTO_ASOC = cptoAsoc;
        return r;
    }

    std::unique_ptr<TempDatabase> db;
    RecordingUi::Shared shown;
    host::ThreadState state;
    WorkingStorage ws { state };
    RecordingProgress progress;
};

} // namespace tavro::test
