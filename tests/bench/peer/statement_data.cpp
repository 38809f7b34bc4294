// The data of statements as the print phase finds it, one JSON object a
// line, for the ReportLab peer of the benchmarks (reportlab_peer.py): the
// loan, its employee, class, payment form and MAM text, the company, user,
// date and time, the concept descriptions, and the statement lines of the
// projection (ledger lines and projected installments), values as they are
// held, before any picture renders them. The peer then does the print
// phase's work itself: totals, pictures, bands, pages and drawing.
//
//   tavro_statement_data DB EMPLOYEE LOAN [LOAN ...] > statements.jsonl
#include "host/database.h"
#include "host/globals.h"
#include "host/thread_state.h"
#include "platform/date.h"
#include "platform/ui.h"
#include "record/working_storage.h"
#include "schedule/progress_report.h"
#include "schedule/projection.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Opens the database, fills the globals once, then handles the loans one after another and writes
// each as a line of JSON to standard output. All loans share the record buffers of one thread
// state: loadReferences fills them from the tables, and statementOf runs the projection on them
// and collects the result. That order matters, because statementOf reads whatever loan the buffers
// hold. The first loan that cannot be loaded ends the run.
QString q(const std::string& text)
{
    return QString::fromStdString(text);
}

// Follows the keys from row to row: the loan gives the class, employee and payment form, and the
// employee gives the payroll type. Each get must therefore come after the one that supplies its
// key. A missing loan, class, employee or payroll type fails with a message in error; payment form
// and MAM text are optional.
bool loadReferences(tavro::host::ThreadState& t, const std::string& employee,
    const std::string& loan, std::string& error)
{
    // The buffers still hold the previous loan's rows, so each is cleared before its key is set.
    t.MSPTable.clearBuffer();
    t.MSP.EMPLEADO = employee;
    t.MSP.N_PRESTAMO = loan;
    if (!t.MSPTable.get()) {
        error = "loan " + loan + " of employee " + employee + " is not in the MSP table";
        return false;
    }
    t.CMPTable.clearBuffer();
    t.CMP.CLASE = t.MSP.CLASE_PRE;
    t.EMPTable.clearBuffer();
    t.EMP.EMPLEADO = t.MSP.EMPLEADO;
    if (!t.CMPTable.get() || !t.EMPTable.get()) {
        error = "loan " + loan + " has no class or employee";
        return false;
    }
    t.TNMTable.clearBuffer();
    t.TNM.TIPO_NOM = t.EMP.TIPO_NOM;
    if (!t.TNMTable.get()) {
        error = "loan " + loan + " has no payroll type";
        return false;
    }
    t.FPFTable.clearBuffer();
    t.FPF.FORMAPAGO = t.MSP.FORMAPAGO;
    // A loan without a payment form row still gets a statement, with a cleared buffer in place of
    // the row.
    if (!t.FPFTable.get())
        t.FPFTable.clearBuffer();
    t.MAMTable.clearBuffer();
    // Only the first row by CODIGO is used. If the query itself fails, next is not called and the
    // buffer stays as cleared above.
    if (t.MAMTable.setSql("SELECT * FROM MAM ORDER BY CODIGO") && !t.MAMTable.next())
        t.MAMTable.clearBuffer();
    return true;
}

// No window: the projection's progress is not shown.
class NoProgress final : public tavro::schedule::ProgressReport {
public:
    void item(const std::string&) override { }
    void message(const std::string& text) override { tavro::platform::ui().messageBox(text); }
    void stop(const std::string& text) override { tavro::platform::stopMessage(text); }
};

// Projects the loan in t with fresh working storage and registers, so no lines carry over from the
// loan before.
QJsonObject statementOf(tavro::host::ThreadState& t)
{
    tavro::WorkingStorage ws(t);
    ws.regs = std::make_unique<tavro::Registers>();
    NoProgress progress;
    tavro::schedule::runProjection(ws, progress);

    QJsonArray lines;
    std::map<std::string, std::string> concepts;
    // QLI counts from 1, and get overwrites the one shared buffer, so a line's values must be
    // copied out before the next get.
    for (int32_t i = 1; i <= ws.QLI.count(); ++i) {
        ws.QLI.get(i);
        const tavro::QLIRecord& l = ws.QLI.buffer;
        // The values carry no names, so the reader depends on this order; changing it means
        // changing the peer too.
        lines.append(QJsonArray {
            q(l.PAGADO), q(l.FECHA), q(l.CONCEPTO), l.V_K, l.V_I, l.V_S, l.V_M, q(l.VAL_POR) });
        // Each code is looked up once, however many lines use it. A code without a CPT row is
        // entered too, with the cleared buffer's description, and is not searched again.
        if (!concepts.count(l.CONCEPTO)) {
            t.CPTTable.clearBuffer();
            t.CPT.CONCEPTO = l.CONCEPTO;
            if (!t.CPTTable.get())
                t.CPTTable.clearBuffer();
            concepts[l.CONCEPTO] = t.CPT.DESCRIPCION;
        }
    }
    QJsonObject cpt;
    for (const auto& [code, description] : concepts)
        cpt.insert(q(code), q(description));

    const tavro::host::MSPRecord& m = t.MSP;
    using L = QLatin1String;
    return QJsonObject {
        { L("GLO"),
            QJsonObject { { L("EMPRESA"), q(tavro::host::GLO.EMPRESA) },
                { L("USUARIO"), q(tavro::host::GLO.USUARIO) },
                { L("FECHA"), tavro::host::GLO.FECHA }, { L("HORA"), tavro::host::GLO.HORA } } },
        { L("MSP"),
            QJsonObject { { L("EMPLEADO"), q(m.EMPLEADO) }, { L("N_PRESTAMO"), q(m.N_PRESTAMO) },
                { L("DESCRIPCION"), q(m.DESCRIPCION) }, { L("CLASE_PRE"), q(m.CLASE_PRE) },
                { L("FORMAPAGO"), q(m.FORMAPAGO) }, { L("F_PRESTAMO"), m.F_PRESTAMO },
                { L("F_APROBADO"), m.F_APROBADO }, { L("F_INICIO"), m.F_INICIO },
                { L("VALOR"), m.VALOR }, { L("VLR_AJUSTE"), m.VLR_AJUSTE }, { L("PLAZO"), m.PLAZO },
                { L("AMORTIZACION"), m.AMORTIZACION }, { L("I"), m.I },
                { L("FACTOR"), m.FACTOR } } },
        { L("EMP"),
            QJsonObject {
                { L("APELLIDOS"), q(t.EMP.APELLIDOS) }, { L("NOMBRES"), q(t.EMP.NOMBRES) } } },
        { L("CMP"), QJsonObject { { L("DESCRIPCION"), q(t.CMP.DESCRIPCION) } } },
        { L("FPF"), QJsonObject { { L("DESCRIPCION"), q(t.FPF.DESCRIPCION) } } },
        { L("MAM"), QJsonObject { { L("DESCRIPCION"), q(t.MAM.DESCRIPCION) } } },
        { L("CPT"), cpt },
        { L("QLI"), lines },
    };
}

} // namespace

int main(int argc, char** argv)
{
    // Qt loads its database drivers as plugins, which needs the application object before the
    // database is opened.
    QCoreApplication app(argc, argv);
    // Four arguments are the program name, DB, EMPLOYEE and at least one LOAN. Wrong usage exits
    // with 2, a database or loan failure with 1.
    if (argc < 4) {
        std::fprintf(stderr, "usage: tavro_statement_data DB EMPLOYEE LOAN [LOAN ...]\n");
        return 2;
    }
    std::string error;
    if (!tavro::host::openDatabase(argv[1], error)) {
        std::fprintf(stderr, "tavro_statement_data: %s\n", error.c_str());
        return 1;
    }
    tavro::host::GLO.EMPRESA = "Industrias Andinas S.A.S.";
    tavro::host::GLO.USUARIO = "demo";
    tavro::host::GLO.FECHA = tavro::platform::today();
    tavro::host::GLO.HORA = tavro::platform::timeOfDay();
    tavro::host::ThreadState& t = tavro::host::threadState();
    for (int i = 3; i < argc; ++i) {
        // Lines already written stay: if the third loan is missing, two objects are output and the
        // exit status is 1.
        if (!loadReferences(t, argv[2], argv[i], error)) {
            std::fprintf(stderr, "tavro_statement_data: %s\n", error.c_str());
            return 1;
        }
        // The compact form has no line breaks, and those inside texts are escaped, so one object
        // is exactly one line.
        const QByteArray json = QJsonDocument(statementOf(t)).toJson(QJsonDocument::Compact);
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
