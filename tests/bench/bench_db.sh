#!/usr/bin/env bash
# Creates the benchmarks' database: the demo company plus one loan per
# statement length, each printing exactly that many installment lines.
#
#   tests/bench/bench_db.sh TAVRO DB
#
# Loans (employee BENCH1): L12, L360 and L3600 — N x 1000 lent at 12 % a
# year, repaid weekly from 1950 on with the level installment that makes the
# projection print exactly N lines, each with capital, interest and
# insurance. L36000: 36,000,000 lent at 1 % a year, repaid daily from 1950
# on (weekly installments would run past the calendar's last date), 1,582
# an installment: exactly 36,000 lines. LEDGER: a loan with 1,000 ledger rows on 500 dates (a
# commitment and a row without installment type on each) and 12 projected
# installments, the trace benchmark's loan. DB is a SQLite file; it is made
# anew.
set -euo pipefail
tavro=${1:?usage: bench_db.sh TAVRO DB}
db=${2:?usage: bench_db.sh TAVRO DB}
rm -f "$db"
"$tavro" init --db "$db" --demo --force >/dev/null
{
  echo "BEGIN;"
  echo "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, TIPO_NOM, CLASE_NOM) VALUES ('BENCH1', 'PRUEBA LARGA', 'DE RENDIMIENTO', 'BN', 'BN');"
  echo "INSERT INTO TNM (TIPO_NOM, SEG_DIVISOR, SEG_MULT_A, SEG_MULT_B) VALUES ('BN', 1, 1, 1);"
  for loan in 12:1016 360:1480 3600:8401.95; do
    n=${loan%%:*} cuota=${loan#*:}
    echo "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION, F_PRESTAMO, F_APROBADO, CLASE_PRE, F_INICIO, VALOR, VLR_TOTAL, VLR_PAGADO, PLAZO, AMORTIZACION, MODALIDAD, I, VLR_AJUSTE, DIAS_INT, CUOTA, FACTOR, TIPO_CALEND, FORMAPAGO) VALUES ('BENCH1', 'L$n', 'Prestamo de $n cuotas', '1949-12-01', '1949-12-05', 'EDUC', '1950-01-02', $((n * 1000)), $((n * 1000)), 0, $n, 7, 'A', 12, 0, 7, $cuota, 0.5, 'N', 'N');"
  done
  echo "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION, F_PRESTAMO, F_APROBADO, CLASE_PRE, F_INICIO, VALOR, VLR_TOTAL, VLR_PAGADO, PLAZO, AMORTIZACION, MODALIDAD, I, VLR_AJUSTE, DIAS_INT, CUOTA, FACTOR, TIPO_CALEND, FORMAPAGO) VALUES ('BENCH1', 'L36000', 'Prestamo de 36000 cuotas', '1949-12-01', '1949-12-05', 'EDUC', '1950-01-02', 36000000, 36000000, 0, 36000, 1, 'A', 1, 0, 1, 1582, 0.5, 'N', 'N');"
  echo "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION, F_PRESTAMO, F_APROBADO, CLASE_PRE, F_INICIO, VALOR, VLR_TOTAL, VLR_PAGADO, PLAZO, AMORTIZACION, MODALIDAD, I, VLR_AJUSTE, DIAS_INT, CUOTA, FACTOR, TIPO_CALEND, FORMAPAGO) VALUES ('BENCH1', 'LEDGER', 'Libro de 1000 movimientos', '1949-12-01', '1949-12-05', 'EDUC', '1952-01-07', 17000, 17000, 0, 12, 7, 'A', 12, 0, 7, 1016, 0.5, 'N', 'N');"
  for ((i = 0; i < 500; i++)); do
    d=$(date -u -d "1950-01-02 +$((i + i / 3)) days" +%F)
    echo "INSERT INTO LIB (EMPLEADO, N_PRESTAMO, CPTO_ASOC, VAL_POR, TP_CUOTA, TP_CPTO, FECHA, VALOR, ACUM_PAG, VALOR2) VALUES ('BENCH1', 'LEDGER', 'K01', '', 'N', 'C', '$d', 10, 0, 0);"
    echo "INSERT INTO LIB (EMPLEADO, N_PRESTAMO, CPTO_ASOC, VAL_POR, TP_CUOTA, TP_CPTO, FECHA, VALOR, ACUM_PAG, VALOR2) VALUES ('BENCH1', 'LEDGER', 'K01', '', '', 'I', '$d', 10, 0, 0);"
  done
  echo "COMMIT;"
} | sqlite3 "$db"
