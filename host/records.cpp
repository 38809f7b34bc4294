// The columns of each host table as the record buffers hold them. Text
// widths are the characters a field keeps (its declared size less the
// terminator); the database may hold longer texts, which are cut on reading.
#include "host/records.h"

namespace tavro::host {

namespace {

// R is deduced from the member pointer, which also picks the string alternative of Column's
// variant. ColumnType::Text must go with that alternative: clearRecord fetches it with std::get,
// which throws on any other.
template <class R> Column<R> text(const char* name, int width, std::string R::*member)
{
    return { name, ColumnType::Text, width, member };
}

// Dates and integers are both int32_t members, so the ColumnType alone tells them apart; a date
// listed with integer() would compile all the same. Width counts for texts only and is 0 here.
template <class R> Column<R> date(const char* name, int32_t R::*member)
{
    return { name, ColumnType::Date, 0, member };
}

template <class R> Column<R> real(const char* name, double R::*member)
{
    return { name, ColumnType::Real, 0, member };
}

template <class R> Column<R> integer(const char* name, int32_t R::*member)
{
    return { name, ColumnType::Integer, 0, member };
}

} // namespace

// The definition is built on the first call and then shared: a local static is initialised once
// even when threads race, and the reference returned stays valid until the process ends. The other
// def() functions work the same way.
const TableDef<MSPRecord>& MSPRecord::def()
{
    using R = MSPRecord;
    // Each column name is tied to its field by the member pointer, not by spelling: the column
    // CUOTA fills the field Cuota. A loan is identified by employee and number together. The width
    // of 1 makes MODALIDAD and TIPO_CALEND code fields, so clearRecord sets them to one blank,
    // while FORMAPAGO, 16 wide, becomes empty.
    static const TableDef<R> d { "MSP",
        {
            text("EMPLEADO", 20, &R::EMPLEADO),
            text("N_PRESTAMO", 12, &R::N_PRESTAMO),
            text("DESCRIPCION", 30, &R::DESCRIPCION),
            date("F_PRESTAMO", &R::F_PRESTAMO),
            date("F_APROBADO", &R::F_APROBADO),
            text("CLASE_PRE", 4, &R::CLASE_PRE),
            date("F_INICIO", &R::F_INICIO),
            real("VALOR", &R::VALOR),
            real("VLR_TOTAL", &R::VLR_TOTAL),
            real("VLR_PAGADO", &R::VLR_PAGADO),
            integer("PLAZO", &R::PLAZO),
            integer("AMORTIZACION", &R::AMORTIZACION),
            text("MODALIDAD", 1, &R::MODALIDAD),
            real("I", &R::I),
            real("VLR_AJUSTE", &R::VLR_AJUSTE),
            integer("DIAS_INT", &R::DIAS_INT),
            real("CUOTA", &R::Cuota),
            real("FACTOR", &R::FACTOR),
            text("TIPO_CALEND", 1, &R::TIPO_CALEND),
            text("FORMAPAGO", 16, &R::FORMAPAGO),
        },
        { "EMPLEADO", "N_PRESTAMO" } };
    return d;
}

const TableDef<LIBRecord>& LIBRecord::def()
{
    using R = LIBRecord;
    // The key list is empty: this definition names no columns that single out a row, so code that
    // walks the key must cope with none. EMPLEADO and N_PRESTAMO have the widths they have in MSP,
    // so values cut on reading still match.
    static const TableDef<R> d { "LIB",
        {
            text("EMPLEADO", 20, &R::EMPLEADO),
            text("N_PRESTAMO", 12, &R::N_PRESTAMO),
            text("CPTO_ASOC", 20, &R::CPTO_ASOC),
            text("VAL_POR", 1, &R::VAL_POR),
            text("TP_CUOTA", 1, &R::TP_CUOTA),
            text("TP_CPTO", 1, &R::TP_CPTO),
            date("FECHA", &R::FECHA),
            real("VALOR", &R::VALOR),
            real("ACUM_PAG", &R::ACUM_PAG),
            real("VALOR2", &R::VALOR2),
        },
        {} };
    return d;
}

const TableDef<CMPRecord>& CMPRecord::def()
{
    using R = CMPRecord;
    // CLASE is as wide as CLASE_PRE in MSP, and CPTO_INT and CPTO_SEG are as wide as CONCEPTO in
    // CPT; changing one width alone would cut equal codes differently.
    static const TableDef<R> d { "CMP",
        {
            text("CLASE", 4, &R::CLASE),
            text("DESCRIPCION", 30, &R::DESCRIPCION),
            text("CPTO_INT", 4, &R::CPTO_INT),
            text("CPTO_SEG", 4, &R::CPTO_SEG),
            real("TOPE_SEG", &R::TOPE_SEG),
        },
        { "CLASE" } };
    return d;
}

const TableDef<EMPRecord>& EMPRecord::def()
{
    using R = EMPRecord;
    // TIPO_NOM and CLASE_NOM are plain columns here, but key columns in CPR, with the same width
    // of 4.
    static const TableDef<R> d { "EMP",
        {
            text("EMPLEADO", 20, &R::EMPLEADO),
            text("APELLIDOS", 30, &R::APELLIDOS),
            text("NOMBRES", 30, &R::NOMBRES),
            text("TIPO_NOM", 4, &R::TIPO_NOM),
            text("CLASE_NOM", 4, &R::CLASE_NOM),
        },
        { "EMPLEADO" } };
    return d;
}

const TableDef<TNMRecord>& TNMRecord::def()
{
    using R = TNMRecord;
    // A cleared buffer holds 0 in all three numbers, SEG_DIVISOR included.
    static const TableDef<R> d { "TNM",
        {
            text("TIPO_NOM", 4, &R::TIPO_NOM),
            real("SEG_DIVISOR", &R::SEG_DIVISOR),
            real("SEG_MULT_A", &R::SEG_MULT_A),
            real("SEG_MULT_B", &R::SEG_MULT_B),
        },
        { "TIPO_NOM" } };
    return d;
}

const TableDef<FPFRecord>& FPFRecord::def()
{
    using R = FPFRecord;
    // The key is 16 characters wide, like FORMAPAGO in MSP.
    static const TableDef<R> d { "FPF",
        {
            text("FORMAPAGO", 16, &R::FORMAPAGO),
            text("DESCRIPCION", 30, &R::DESCRIPCION),
        },
        { "FORMAPAGO" } };
    return d;
}

const TableDef<MAMRecord>& MAMRecord::def()
{
    using R = MAMRecord;
    // DESCRIPCION is narrower than in the other tables: a text of 25 characters stays whole in
    // FPF, which keeps 30, but is cut to 20 here.
    static const TableDef<R> d { "MAM",
        {
            text("CODIGO", 20, &R::CODIGO),
            text("DESCRIPCION", 20, &R::DESCRIPCION),
        },
        { "CODIGO" } };
    return d;
}

const TableDef<CPTRecord>& CPTRecord::def()
{
    using R = CPTRecord;
    static const TableDef<R> d { "CPT",
        {
            text("CONCEPTO", 4, &R::CONCEPTO),
            text("DESCRIPCION", 40, &R::DESCRIPCION),
        },
        { "CONCEPTO" } };
    return d;
}

const TableDef<CPRRecord>& CPRRecord::def()
{
    using R = CPRRecord;
    // Five columns form the key, in this order. ANO, MES and PERIODO are texts, so "1" and "01"
    // are different months to a comparison of strings.
    static const TableDef<R> d { "CPR",
        {
            text("TIPO_NOM", 4, &R::TIPO_NOM),
            text("CLASE_NOM", 4, &R::CLASE_NOM),
            text("ANO", 4, &R::ANO),
            text("MES", 2, &R::MES),
            text("PERIODO", 2, &R::PERIODO),
            date("F_INICIAL", &R::F_INICIAL),
            date("F_FINAL", &R::F_FINAL),
        },
        { "TIPO_NOM", "CLASE_NOM", "ANO", "MES", "PERIODO" } };
    return d;
}

const TableDef<PCDRecord>& PCDRecord::def()
{
    using R = PCDRecord;
    // The key holds CPR's five columns with EMPLEADO and N_PRESTAMO set between CLASE_NOM and ANO,
    // so key values listed in CPR's order do not line up with it.
    static const TableDef<R> d { "PCD",
        {
            text("TIPO_NOM", 4, &R::TIPO_NOM),
            text("CLASE_NOM", 4, &R::CLASE_NOM),
            text("EMPLEADO", 20, &R::EMPLEADO),
            text("N_PRESTAMO", 12, &R::N_PRESTAMO),
            text("ANO", 4, &R::ANO),
            text("MES", 2, &R::MES),
            text("PERIODO", 2, &R::PERIODO),
            real("ACUM_ANT", &R::ACUM_ANT),
            real("ACUM_ACT", &R::ACUM_ACT),
            real("VLR_INT", &R::VLR_INT),
        },
        { "TIPO_NOM", "CLASE_NOM", "EMPLEADO", "N_PRESTAMO", "ANO", "MES", "PERIODO" } };
    return d;
}

const TableDef<RRURecord>& RRURecord::def()
{
    using R = RRURecord;
    // The one table here with a numeric key. clearRecord leaves LINEA empty, not filled with 1500
    // blanks, since it pads only texts of width 1.
    static const TableDef<R> d { "RRU",
        {
            integer("ID", &R::ID),
            text("LINEA", 1500, &R::LINEA),
        },
        { "ID" } };
    return d;
}

const TableDef<VSVRecord>& VSVRecord::def()
{
    using R = VSVRecord;
    // VALOR is a text of up to 255 characters here, whereas MSP and LIB have a real number under
    // that name.
    static const TableDef<R> d { "VSV",
        {
            text("NOMBRE", 60, &R::NOMBRE),
            text("VALOR", 255, &R::VALOR),
            text("DESCRIPCION", 100, &R::DESCRIPCION),
            text("TIPO", 20, &R::TIPO),
        },
        { "NOMBRE" } };
    return d;
}

} // namespace tavro::host
