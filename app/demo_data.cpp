#include "app/demo_data.h"

#include "host/records.h"
#include "host/services.h"
#include "host/table.h"
#include "platform/date.h"
#include "platform/translations.h"

#include <cstdio>
#include <vector>

namespace tavro::app {

namespace {

using mail::Recipient;
using platform::dateSerial;

int32_t d(int year, int month, int day)
{
    return dateSerial(month, day, year);
}

std::string two(int n)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

struct Loader {
    std::string error;

    template <class R> void add(const R& row)
    {
        if (!error.empty())
            return;
        R buffer = row;
        host::Table<R> table(buffer);
        if (!table.add())
            error
                = platform::translate("Tavro", "adding a demo row to %1 failed: %2 %3")
                      .arg(QLatin1String(R::def().name), QString::fromStdString(table.error().text),
                          QString::fromStdString(table.error().driverMessage))
                      .toStdString();
    }
};

host::MSPRecord loan(const std::string& emp, const std::string& number, const std::string& desc,
    const std::string& clase, int32_t fecha, int32_t inicio, double valor, int32_t plazo,
    int32_t amort, const std::string& modalidad, double rate, int32_t diasInt, double cuota,
    double factor, const std::string& calend, const std::string& forma, double pagado = 0)
{
    host::MSPRecord m;
    host::clearRecord(m);
    m.EMPLEADO = emp;
    m.N_PRESTAMO = number;
    m.DESCRIPCION = desc;
    m.CLASE_PRE = clase;
    m.F_PRESTAMO = fecha;
    m.F_APROBADO = fecha + 3;
    m.F_INICIO = inicio;
    m.VALOR = valor;
    m.VLR_TOTAL = valor;
    m.VLR_PAGADO = pagado;
    m.PLAZO = plazo;
    m.AMORTIZACION = amort;
    m.MODALIDAD = modalidad;
    m.I = rate;
    m.VLR_AJUSTE = 0;
    m.DIAS_INT = diasInt;
    m.Cuota = cuota;
    m.FACTOR = factor;
    m.TIPO_CALEND = calend;
    m.FORMAPAGO = forma;
    return m;
}

host::LIBRecord ledger(const std::string& emp, const std::string& number, int32_t fecha,
    const std::string& tpCuota, const std::string& tpCpto, const std::string& concepto,
    double valor, double acumPag, const std::string& valPor = " ", double valor2 = 0)
{
    host::LIBRecord l;
    host::clearRecord(l);
    l.EMPLEADO = emp;
    l.N_PRESTAMO = number;
    l.FECHA = fecha;
    l.TP_CUOTA = tpCuota;
    l.TP_CPTO = tpCpto;
    l.CPTO_ASOC = concepto;
    l.VALOR = valor;
    l.ACUM_PAG = acumPag;
    l.VAL_POR = valPor;
    l.VALOR2 = valor2;
    return l;
}

} // namespace

bool loadDemoData(std::string& error)
{
    Loader L;

    // Loan classes: ordinary payroll loans and education loans carry interest
    // and life insurance above a floor; housing loans interest only; calamity
    // loans neither.
    L.add(host::CMPRecord { "LIBR", "Libranza ordinaria", "INT1", "SEG1", 1000000 });
    L.add(host::CMPRecord { "VIVI", "Credito de vivienda", "INT2", "", 0 });
    L.add(host::CMPRecord { "CALA", "Prestamo por calamidad", "", "", 0 });
    L.add(host::CMPRecord { "EDUC", "Credito educativo", "INT3", "SEG1", 0 });

    // Payroll types: half-month and monthly payroll. Premium per installment:
    // FACTOR% x VALOR x MULT_B x MULT_A / (DIVISOR x 1000).
    L.add(host::TNMRecord { "QUIN", 2, 1, 15 });
    L.add(host::TNMRecord { "MENS", 1, 1, 30 });

    L.add(host::FPFRecord { "N", "Descuento por nomina" });
    L.add(host::FPFRecord { "C", "Consignacion bancaria" });
    L.add(host::FPFRecord { "P", "Descuento de prima" });

    L.add(host::MAMRecord { "01", "Nomina de Empleados" });
    L.add(host::MAMRecord { "02", "Nomina Operativa" });

    L.add(host::CPTRecord { "CAP1", "Abono capital libranza" });
    L.add(host::CPTRecord { "INT1", "Intereses libranza" });
    L.add(host::CPTRecord { "INT2", "Intereses vivienda" });
    L.add(host::CPTRecord { "INT3", "Intereses educativo" });
    L.add(host::CPTRecord { "SEG1", "Seguro vida deudores" });
    L.add(host::CPTRecord { "PRIM", "Abono con prima" });
    L.add(host::CPTRecord { "CESA", "Abono con cesantias" });
    L.add(host::CPTRecord { "DESE", "Desembolso" });

    L.add(host::EMPRecord { "1020304050", "GARCIA LOPEZ", "ANA MARIA", "QUIN", "ADMI" });
    L.add(host::EMPRecord { "79456123", "RODRIGUEZ PEREZ", "CARLOS ANDRES", "QUIN", "ADMI" });
    L.add(host::EMPRecord { "52789456", "MARTINEZ SUAREZ", "LUISA FERNANDA", "QUIN", "OPER" });
    L.add(host::EMPRecord { "80123987", "HERNANDEZ GOMEZ", "JORGE ELIECER", "MENS", "ADMI" });
    L.add(host::EMPRecord { "1032456789", "TORRES", "SOFIA", "MENS", "OPER" });
    L.add(host::EMPRecord {
        "1098765432", "VALENCIA DE LA CRUZ BOTERO", "MARIA DEL PILAR ALEJANDRA", "QUIN", "OPER" });
    // An employee whose payroll type the host no longer has.
    L.add(host::EMPRecord { "71234567", "OSPINA", "RAUL", "TEMP", "OPER" });

    // The payroll calendar: two years of half-month periods ("01" the 1st to
    // the 15th, "02" the 16th to the month's end) for QUIN, and monthly
    // periods for MENS, for each payroll class.
    for (const char* clase : { "ADMI", "OPER" }) {
        for (int year = 2026; year <= 2027; ++year) {
            for (int month = 1; month <= 12; ++month) {
                const std::string ano = std::to_string(year), mes = two(month);
                const int32_t first = d(year, month, 1);
                const int32_t last = dateSerial(month + 1, 1, year) - 1;
                L.add(host::CPRRecord { "QUIN", clase, ano, mes, "01", first, d(year, month, 15) });
                L.add(host::CPRRecord { "QUIN", clase, ano, mes, "02", d(year, month, 16), last });
                L.add(host::CPRRecord { "MENS", clase, ano, mes, "01", first, last });
            }
        }
    }

    // 1. Ordinary loan, 360-day year, interest on the balance before the
    //    commitments ("V"), monthly installments, insured. Ledger: the
    //    disbursement (no installment type), three paid installments with
    //    capital, interest and insurance on one date, a paid and two open
    //    bonus commitments, and a severance payment counted at a lower value.
    L.add(loan("1020304050", "1001", "Libranza libre inversion", "LIBR", d(2026, 1, 20),
        d(2026, 2, 1), 6000000, 24, 30, "V", 18, 30, 300000, 0.3, "M", "N", 1134500));
    L.add(ledger("1020304050", "1001", d(2026, 1, 20), "", "C", "DESE", 6000000, 0));
    for (int k = 0; k < 3; ++k) {
        const int32_t f = d(2026, 2 + k, 1);
        L.add(ledger(
            "1020304050", "1001", f, "N", "C", "CAP1", 210000 + 1500 * k, 210000 + 1500 * k));
        L.add(
            ledger("1020304050", "1001", f, "N", "I", "INT1", 90000 - 1500 * k, 90000 - 1500 * k));
        L.add(ledger("1020304050", "1001", f, "N", "S", "SEG1", 135, 135));
    }
    L.add(ledger("1020304050", "1001", d(2026, 6, 15), "E", "C", "PRIM", 500000, 500000));
    L.add(ledger("1020304050", "1001", d(2026, 9, 30), "E", "C", "CESA", 300000, 0, "P", 250000));
    L.add(ledger("1020304050", "1001", d(2026, 12, 15), "E", "C", "PRIM", 500000, 0));
    L.add(ledger("1020304050", "1001", d(2027, 6, 15), "E", "C", "PRIM", 500000, 0));

    // 2. Calamity loan without interest or insurance, half-month installments.
    L.add(loan("1020304050", "1002", "Calamidad domestica", "CALA", d(2026, 8, 10), d(2026, 8, 16),
        1200000, 12, 15, "", 0, 15, 100000, 0, "M", "N"));

    // 3. Housing loan, 365.25-day year, interest after the commitments ("A").
    //    Two commitments on one date (two bonus rows).
    L.add(loan("79456123", "2001", "Compra de vivienda", "VIVI", d(2026, 3, 1), d(2026, 4, 1),
        20000000, 36, 30, "A", 12, 30, 750000, 0, "J", "N"));
    L.add(ledger("79456123", "2001", d(2026, 12, 20), "E", "C", "PRIM", 800000, 0));
    L.add(ledger("79456123", "2001", d(2026, 12, 20), "E", "C", "CESA", 1200000, 0));

    // 4. Education loan on the 30-day commercial calendar, half-month
    //    installments with 15 days of interest, insured from the first peso.
    L.add(loan("79456123", "2002", "Maestria en finanzas", "EDUC", d(2026, 1, 10), d(2026, 1, 16),
        3000000, 24, 15, "V", 15, 15, 140000, 0.25, "C", "N"));
    L.add(ledger("79456123", "2002", d(2026, 1, 16), "N", "C", "CAP1", 102500, 102500));
    L.add(ledger("79456123", "2002", d(2026, 1, 16), "N", "I", "INT3", 37500, 37500));

    // 5. Ordinary loan on the commercial calendar, interest after commitments.
    L.add(loan("52789456", "3001", "Compra de electrodomesticos", "LIBR", d(2026, 2, 20),
        d(2026, 3, 1), 4500000, 18, 30, "A", 21, 30, 290000, 0.3, "C", "N"));

    // 6. Long ordinary loan on the 365.25-day year: more than one page.
    L.add(loan("80123987", "4001", "Consolidacion de deudas", "LIBR", d(2026, 1, 5), d(2026, 1, 31),
        15000000, 72, 30, "V", 16.5, 30, 320000, 0.35, "J", "N"));
    L.add(ledger("80123987", "4001", d(2026, 1, 31), "N", "C", "CAP1", 113750, 113750));
    L.add(ledger("80123987", "4001", d(2026, 1, 31), "N", "I", "INT1", 206250, 206250));

    // 7. A loan whose payment form the host does not have: prints blank.
    L.add(loan("1032456789", "5001", "Anticipo de vacaciones", "LIBR", d(2026, 10, 1),
        d(2026, 10, 31), 2500000, 10, 30, "V", 18, 30, 270000, 0.3, "M", "X"));

    // 8. Education loan of an employee with a long name, paid by bank deposit.
    L.add(loan("1098765432", "6001", "Curso de ingles", "EDUC", d(2026, 6, 1), d(2026, 6, 16),
        1800000, 12, 15, "A", 14, 15, 160000, 0.25, "M", "C"));

    // Loans whose references are missing: class, employee, payroll type.
    L.add(loan("52789456", "9001", "Clase retirada", "ANTI", d(2026, 5, 1), d(2026, 6, 1), 1000000,
        10, 30, "V", 18, 30, 110000, 0, "M", "N"));
    L.add(loan("11111111", "9002", "Empleado retirado", "LIBR", d(2026, 5, 1), d(2026, 6, 1),
        1000000, 10, 30, "V", 18, 30, 110000, 0, "M", "N"));
    L.add(loan("71234567", "9003", "Nomina temporal", "LIBR", d(2026, 5, 1), d(2026, 6, 1), 1000000,
        10, 30, "V", 18, 30, 110000, 0, "M", "N"));

    // Payroll deductions for past half-month periods of loans 1001 and 4001:
    // capital accumulated before and after the period, and the interest.
    double acum = 3 * 211500;
    for (int month = 5; month <= 11; ++month) {
        const double cap = 215000 + 1000 * (month - 5);
        L.add(host::PCDRecord { "QUIN", "ADMI", "1020304050", "1001", "2026", two(month), "01",
            acum, acum + cap, 300000 - cap });
        acum += cap;
    }
    acum = 113750;
    for (int month = 2; month <= 11; ++month) {
        const double cap = 115000 + 1200 * (month - 2);
        L.add(host::PCDRecord { "MENS", "ADMI", "80123987", "4001", "2026", two(month), "01", acum,
            acum + cap, 320000 - cap });
        acum += cap;
    }

    // The host's system variables: the trace switch off, the company name.
    L.add(
        host::VSVRecord { "Tavro:Debug", "0", "Visualizar libranza Tavro Constantes", "Numerica" });
    L.add(host::VSVRecord {
        "Empresa", "Industrias Andinas S.A.S.", "Nombre de la empresa", "Texto" });

    error = L.error;
    return error.empty();
}

std::vector<Recipient> demoRecipients()
{
    return {
        { "1020304050", "ana.garcia@example.com", {}, 0 },
        { "79456123", "carlos.rodriguez@example.com", {}, 0 },
        { "52789456", "luisa.martinez@example.com", {}, 0 },
        { "80123987", "jorge.hernandez@example.com", {}, 0 },
        { "1032456789", "sofia.torres@example.com", {}, 0 },
        { "1098765432", "maria.valencia@example.com", {}, 0 },
        { "71234567", "raul.ospina@example.com", {}, 0 },
    };
}

} // namespace tavro::app
