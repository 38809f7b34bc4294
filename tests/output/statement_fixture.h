// A fixture for the statement output tests: a temporary host database with
// the concept rows a test adds, the calling thread's host buffers set to a
// loan, a working storage whose QLI the test fills line by line, a toolkit
// that records messages and answers the preview, and a page printer that
// records what it was asked to print. Helpers read the composed pages by
// control number.
#pragma once

#include "host/globals.h"
#include "host/printer.h"
#include "output/layout.h"
#include "output/statement_output.h"
#include "platform/picture.h"
#include "platform/ui.h"
#include "print/report.h"
#include "record/working_storage.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tavro::test {

// A toolkit that answers the preview and keeps the messages it was shown.
class ScriptedUi : public platform::Ui {
public:
    bool previewAnswer = true;
    std::vector<std::string> messages;
    std::vector<std::vector<std::string>> previews; // the page lists shown

    void messageBox(const std::string& text) override { messages.push_back(text); }
    bool stopMessage(const std::string& text) override
    {
        messages.push_back(text);
        return true;
    }
    void chooseDestination(platform::DestinationChoice&) override { }
    std::unique_ptr<platform::ProgressWindow> createProgressWindow(const std::string&) override
    {
        return nullptr;
    }
    bool preview(const std::vector<std::string>& pageFiles) override
    {
        previews.push_back(pageFiles);
        return previewAnswer;
    }
};

// What a print was asked to do, one entry per call.
struct PrintCall {
    std::vector<print::Page> pages;
    print::PrintJob job;
};
struct PrintLog {
    std::vector<PrintCall> calls;
    bool fail = false;
    std::string failure = "printer is offline";
};
class RecordingPagePrinter : public print::PagePrinter {
public:
    explicit RecordingPagePrinter(PrintLog& log)
        : m_log(log)
    {
    }
    bool print(const std::vector<print::Page>& pages, const print::PrintJob& job,
        std::string& error) override
    {
        m_log.calls.push_back({ pages, job });
        if (m_log.fail)
            error = m_log.failure;
        return !m_log.fail;
    }

private:
    PrintLog& m_log;
};

class StatementOutputTest : public ::testing::Test {
protected:
    static constexpr int32_t kJan2021 = 80358; // 1 January 2021

    StatementOutputTest()
    {
        EXPECT_TRUE(db.available()) << db.skipReason();
        auto ui = std::make_unique<ScriptedUi>();
        toolkit = ui.get();
        platform::installUi(std::move(ui));
        print::installPagePrinter(std::make_unique<RecordingPagePrinter>(printLog));

        host::ThreadState& h = host::threadState();
        h.MSPTable.clearBuffer();
        h.EMPTable.clearBuffer();
        h.CMPTable.clearBuffer();
        h.FPFTable.clearBuffer();
        h.MAMTable.clearBuffer();
        h.CPTTable.clearBuffer();
        host::GLO = host::GLOGroup {};
        host::GLO.EMPRESA = "Compañía de Pruebas S.A.";
        host::GLO.USUARIO = "ANA";
        host::GLO.FECHA = kJan2021 + 30;
        host::GLO.HORA = 10 * 360000 + 1;
        host::SYF = host::SYFGroup {};
        host::SYF.PROCESO = platform::fixedText("REPORTE", 25);

        ws = std::make_unique<WorkingStorage>(h);
        ws->regs = std::make_unique<Registers>();
        ws->preview = std::make_unique<host::PreviewViewer>();
        ws->MSP.EMPLEADO = "1001";
        ws->MSP.N_PRESTAMO = "77";
        ws->MSP.VALOR = 1000;
        ws->EMP.APELLIDOS = "PEREZ GOMEZ";
        ws->EMP.NOMBRES = "JUAN";
    }

    ~StatementOutputTest() override
    {
        ws.reset();
        platform::installUi(platform::makeBatchUi(platform::BatchAnswers {}));
        print::installPagePrinter(nullptr);
    }

    // One statement line in QLI.
    void addLine(int32_t serial, double vk, double vi = 0, double vs = 0, double vm = 0,
        const std::string& concepto = "", const std::string& valPor = " ",
        const std::string& pagado = " ")
    {
        QLIRecord& r = ws->QLI.buffer;
        r = QLIRecord {};
        r.FECHA = dateText(serial);
        r.CONCEPTO = platform::fixedText(concepto, 4);
        r.V_K = vk;
        r.V_I = vi;
        r.V_S = vs;
        r.V_M = vm;
        r.VAL_POR = valPor;
        r.PAGADO = pagado;
        ws->QLI.add();
    }
    void addLines(int n)
    {
        for (int i = 0; i < n; ++i)
            addLine(kJan2021 + 30 * i, 100);
    }

    // Create, open and print, the last page ended: the pages as composed.
    void printAll()
    {
        output::createReport(*ws);
        ASSERT_TRUE(ws->report) << (toolkit->messages.empty() ? "" : toolkit->messages.back());
        output::openReport(*ws);
        output::printStatement(*ws);
        ws->report->endPage();
    }

    const std::vector<print::Page>& pages() const { return ws->report->pages(); }

    // The items of a control on a page, in the order they were placed.
    static std::vector<print::PageItem> itemsOf(const print::Page& page, int control)
    {
        std::vector<print::PageItem> out;
        for (const auto& item : page.items)
            if (item.controlNumber == control)
                out.push_back(item);
        return out;
    }
    // The text of a control that stands once on the page.
    static std::string textOf(const print::Page& page, int control)
    {
        const auto items = itemsOf(page, control);
        EXPECT_EQ(items.size(), 1u) << "control " << control << " on page " << page.number;
        return items.empty() ? std::string() : items.front().text;
    }
    // The unnumbered item with this text.
    static const print::PageItem* labelOf(const print::Page& page, const std::string& text)
    {
        for (const auto& item : page.items)
            if (item.controlNumber == 0 && item.text == text)
                return &item;
        return nullptr;
    }

    TempDatabase db;
    ScriptedUi* toolkit = nullptr;
    PrintLog printLog;
    std::unique_ptr<WorkingStorage> ws;
};

} // namespace tavro::test
