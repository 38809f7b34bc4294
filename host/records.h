// The host's record buffers: one struct per table, with the columns the
// statement module reads. Texts hold UTF-8 without the terminator; a text
// read from the database is cut to its field's width (in characters), and a
// one-character code field holds exactly one character, a blank when empty.
// Dates are date serials (0 = empty). Each record type describes its columns
// in a TableDef so that the table layer can read and write it by name.
#pragma once

#include "platform/export.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tavro::host {

enum class ColumnType { Text, Date, Real, Integer };

template <class R> struct Column {
    const char* name; // column name in the database (upper case)
    ColumnType type;
    int width; // texts: characters the field holds
    std::variant<std::string R::*, double R::*, int32_t R::*> member;
};

template <class R> struct TableDef {
    const char* name; // table name
    std::vector<Column<R>> columns;
    std::vector<const char*> key; // primary key columns, in key order
};

struct TAVRO_EXPORT MSPRecord {
    std::string EMPLEADO, N_PRESTAMO, DESCRIPCION;
    int32_t F_PRESTAMO = 0, F_APROBADO = 0;
    std::string CLASE_PRE;
    int32_t F_INICIO = 0;
    double VALOR = 0, VLR_TOTAL = 0, VLR_PAGADO = 0;
    int32_t PLAZO = 0, AMORTIZACION = 0;
    std::string MODALIDAD;
    double I = 0, VLR_AJUSTE = 0;
    int32_t DIAS_INT = 0;
    double Cuota = 0, FACTOR = 0;
    std::string TIPO_CALEND, FORMAPAGO;
    static const TableDef<MSPRecord>& def();
};

struct TAVRO_EXPORT LIBRecord {
    std::string EMPLEADO, N_PRESTAMO, CPTO_ASOC, VAL_POR, TP_CUOTA, TP_CPTO;
    int32_t FECHA = 0;
    double VALOR = 0, ACUM_PAG = 0, VALOR2 = 0;
    static const TableDef<LIBRecord>& def();
};

struct TAVRO_EXPORT CMPRecord {
    std::string CLASE, DESCRIPCION, CPTO_INT, CPTO_SEG;
    double TOPE_SEG = 0;
    static const TableDef<CMPRecord>& def();
};

struct TAVRO_EXPORT EMPRecord {
    std::string EMPLEADO, APELLIDOS, NOMBRES, TIPO_NOM, CLASE_NOM;
    static const TableDef<EMPRecord>& def();
};

struct TAVRO_EXPORT TNMRecord {
    std::string TIPO_NOM;
    double SEG_DIVISOR = 0, SEG_MULT_A = 0, SEG_MULT_B = 0;
    static const TableDef<TNMRecord>& def();
};

struct TAVRO_EXPORT FPFRecord {
    std::string FORMAPAGO, DESCRIPCION;
    static const TableDef<FPFRecord>& def();
};

struct TAVRO_EXPORT MAMRecord {
    std::string CODIGO, DESCRIPCION;
    static const TableDef<MAMRecord>& def();
};

struct TAVRO_EXPORT CPTRecord {
    std::string CONCEPTO, DESCRIPCION;
    static const TableDef<CPTRecord>& def();
};

struct TAVRO_EXPORT CPRRecord {
    std::string TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO;
    int32_t F_INICIAL = 0, F_FINAL = 0;
    static const TableDef<CPRRecord>& def();
};

struct TAVRO_EXPORT PCDRecord {
    std::string TIPO_NOM, CLASE_NOM, EMPLEADO, N_PRESTAMO, ANO, MES, PERIODO;
    double ACUM_ANT = 0, ACUM_ACT = 0, VLR_INT = 0;
    static const TableDef<PCDRecord>& def();
};

struct TAVRO_EXPORT RRURecord {
    int32_t ID = 0;
    std::string LINEA; // 1500 characters, blank-filled
    static const TableDef<RRURecord>& def();
};

struct TAVRO_EXPORT VSVRecord {
    std::string NOMBRE, VALOR, DESCRIPCION, TIPO;
    static const TableDef<VSVRecord>& def();
};

// Clears a buffer: texts empty (one-character codes a blank), numbers zero.
template <class R> void clearRecord(R& record)
{
    record = R {};
    for (const auto& c : R::def().columns)
        if (c.type == ColumnType::Text && c.width == 1)
            (record.*std::get<std::string R::*>(c.member)).assign(1, ' ');
}

} // namespace tavro::host
