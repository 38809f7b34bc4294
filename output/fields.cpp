/*
 * Maps the names of a layout's field controls to the variables they print. A fixed table pairs
 * each name with a function that makes a print::Variable from a member of the working storage or
 * of host::GLO. bindFields walks the bands and their controls, strips an instance number with
 * variableNameOf, looks the rest up in the table and gathers the results. fieldVariableNames gives
 * out the table's names, so that a layout can be checked against them before anything is bound.
 */
#include "output/fields.h"

#include "host/globals.h"

#include <cctype>

namespace tavro::output {

namespace {

using print::Variable;

// bind is a plain function pointer, so the lambdas of the table can capture nothing: the storage
// comes in as ws, and the GLO entries ignore it and take host::GLO. Names are matched whole and by
// case.
struct Field {
    const char* name;
    Variable (*bind)(WorkingStorage& ws);
};

// clang-format off
const Field kFields[] = {
    {"?GLO:EMPRESA",      [](WorkingStorage&) { return Variable::text(&host::GLO.EMPRESA); }},
    {"?GLO:HORA",         [](WorkingStorage&) { return Variable::longInt(&host::GLO.HORA); }},
    {"?GLO:FECHA",        [](WorkingStorage&) { return Variable::date(&host::GLO.FECHA); }},
    {"?GLO:USUARIO",      [](WorkingStorage&) { return Variable::text(&host::GLO.USUARIO); }},
    {"?MAM:DESCRIPCION",  [](WorkingStorage& ws) { return Variable::text(&ws.MAM.DESCRIPCION); }},
    {"?MSP:EMPLEADO",     [](WorkingStorage& ws) { return Variable::text(&ws.MSP.EMPLEADO); }},
    {"?MSP:PLAZO",        [](WorkingStorage& ws) { return Variable::longInt(&ws.MSP.PLAZO); }},
    {"?MSP:N_PRESTAMO",   [](WorkingStorage& ws) { return Variable::text(&ws.MSP.N_PRESTAMO); }},
    {"?MSP:CLASE_PRE",    [](WorkingStorage& ws) { return Variable::text(&ws.MSP.CLASE_PRE); }},
    {"?MSP:AMORTIZACION", [](WorkingStorage& ws) { return Variable::longInt(&ws.MSP.AMORTIZACION); }},
    {"?MSP:FORMAPAGO",    [](WorkingStorage& ws) { return Variable::text(&ws.MSP.FORMAPAGO); }},
    {"?MSP:I",            [](WorkingStorage& ws) { return Variable::real(&ws.MSP.I); }},
    {"?MSP:F_PRESTAMO",   [](WorkingStorage& ws) { return Variable::date(&ws.MSP.F_PRESTAMO); }},
    {"?MSP:F_APROBADO",   [](WorkingStorage& ws) { return Variable::date(&ws.MSP.F_APROBADO); }},
    {"?MSP:FACTOR",       [](WorkingStorage& ws) { return Variable::real(&ws.MSP.FACTOR); }},
    {"?MSP:F_INICIO",     [](WorkingStorage& ws) { return Variable::date(&ws.MSP.F_INICIO); }},
    {"?MSP:VALOR",        [](WorkingStorage& ws) { return Variable::real(&ws.MSP.VALOR); }},
    {"?MSP:DESCRIPCION",  [](WorkingStorage& ws) { return Variable::text(&ws.MSP.DESCRIPCION); }},
    {"?CMP:DESCRIPCION",  [](WorkingStorage& ws) { return Variable::text(&ws.CMP.DESCRIPCION); }},
    {"?FPF:DESCRIPCION",  [](WorkingStorage& ws) { return Variable::text(&ws.FPF.DESCRIPCION); }},
    {"?LOC:APELLNOMB",    [](WorkingStorage& ws) { return Variable::text(&ws.LOC.APELLNOMB); }},
    {"?LOC:DESCRIPCION",  [](WorkingStorage& ws) { return Variable::text(&ws.LOC.DESCRIPCION); }},
    {"?RPT:VLR_EXC",      [](WorkingStorage& ws) { return Variable::formatted(&ws.RPT.VLR_EXC, kVlrExcPicture); }},
    {"?RPT:VALOR",        [](WorkingStorage& ws) { return Variable::formatted(&ws.RPT.VALOR, kValorPicture); }},
    {"?RPT:V_KT",         [](WorkingStorage& ws) { return Variable::formatted(&ws.RPT.V_KT, kTotalKPicture); }},
    {"?RPT:V_IT",         [](WorkingStorage& ws) { return Variable::formatted(&ws.RPT.V_IT, kTotalPicture); }},
    {"?RPT:V_ST",         [](WorkingStorage& ws) { return Variable::formatted(&ws.RPT.V_ST, kTotalPicture); }},
    // The statement line being printed: the QLI buffer.
    {"?QLI:PAGADO",       [](WorkingStorage& ws) { return Variable::text(&ws.QLI.buffer.PAGADO); }},
    {"?QLI:FECHA",        [](WorkingStorage& ws) { return Variable::dateText(&ws.QLI.buffer.FECHA); }},
    {"?QLI:CONCEPTO",     [](WorkingStorage& ws) { return Variable::text(&ws.QLI.buffer.CONCEPTO); }},
    {"?QLI:V_K",          [](WorkingStorage& ws) { return Variable::real(&ws.QLI.buffer.V_K); }},
    {"?QLI:V_I",          [](WorkingStorage& ws) { return Variable::real(&ws.QLI.buffer.V_I); }},
    {"?QLI:V_S",          [](WorkingStorage& ws) { return Variable::real(&ws.QLI.buffer.V_S); }},
};
// clang-format on

const Field* find(const std::string& variableName)
{
    for (const Field& f : kFields) {
        if (variableName == f.name)
            return &f;
    }
    // bindFields turns the null into an error text.
    return nullptr;
}

} // namespace

const std::vector<std::string>& fieldVariableNames()
{
    // Filled on the first call, once even when several threads arrive together, and in table
    // order. The reference stays good until the program ends.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Field& f : kFields)
            out.push_back(f.name);
        return out;
    }();
    return names;
}

std::string variableNameOf(const std::string& controlName)
{
    // "?GLO:EMPRESA:2": the digits after the second ':' number the instance.
    const size_t first = controlName.find(':');
    const size_t last = controlName.rfind(':');
    // "?MSP:VALOR" has a single ':', so first and last agree and the name comes back whole. A name
    // that ends in ':' has no digits to strip and is also left alone.
    if (first == std::string::npos || last == first || last + 1 == controlName.size())
        return controlName;
    for (size_t i = last + 1; i < controlName.size(); ++i) {
        // The cast matters: isdigit is undefined for a negative char, such as a byte of an
        // accented letter where char is signed.
        if (!std::isdigit(static_cast<unsigned char>(controlName[i])))
            return controlName;
    }
    // In "?GLO:EMPRESA:2" the last ':' stands at 12, so the first 12 characters remain:
    // "?GLO:EMPRESA".
    return controlName.substr(0, last);
}

bool bindFields(const print::ReportDef& layout, WorkingStorage& ws,
    std::vector<print::Variable>& variables, std::string& error)
{
    // After a failure the vector holds only the variables bound before the bad control, so use it
    // only when true comes back.
    variables.clear();
    for (const print::BandDef& band : layout.bands) {
        for (const print::ControlDef& control : band.controls) {
            // Other kinds of control take no slot: variables[i] belongs to the i-th field control,
            // not to the i-th control. Two controls of one variable get a slot each.
            if (control.kind != print::ControlKind::Field)
                continue;
            const Field* field = find(variableNameOf(control.name));
            if (!field) {
                error = "the field control " + std::to_string(control.number) + " of " + layout.name
                    + " is named '" + control.name + "', which is no variable of the statement";
                return false;
            }
            variables.push_back(field->bind(ws));
        }
    }
    return true;
}

} // namespace tavro::output
