#!/usr/bin/env bash
# Whole-process run of `tavro statement` for the long loan of the schedule
# benchmark: 360 monthly installments from 01.01.2027, 2000 ledger rows, a
# 30-year half-month payroll calendar and deductions in its first 100
# periods, added to the demo company. Prints the wall time of each run.
#
#   tests/bench/statement_run.sh BUILD_DIR [DB] [RUNS]
#
# DB is a SQLite file (default: a temporary one) or a PostgreSQL URI such as
# the one tests/support/pg_server.sh prints; its tables are emptied first.
set -euo pipefail
build=${1:?usage: statement_run.sh BUILD_DIR [DB] [RUNS]}
tavro="$build/bin/tavro"
[ -x "$tavro" ] || { echo "statement_run: no $tavro; build the target tavro first" >&2; exit 1; }
work=$(mktemp -d /tmp/tavro-statement-run.XXXXXX)
trap 'rm -rf "$work"' EXIT
db=${2:-$work/host.sqlite}
runs=${3:-3}

"$tavro" init --db "$db" --demo --force >/dev/null

sql="$work/long_loan.sql"
{
  echo "BEGIN;"
  echo "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, TIPO_NOM, CLASE_NOM) VALUES ('BENCH1', 'PRUEBA', 'LARGA', 'BN', 'BN');"
  echo "INSERT INTO TNM (TIPO_NOM, SEG_DIVISOR, SEG_MULT_A, SEG_MULT_B) VALUES ('BN', 1, 1, 1);"
  echo "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION, F_PRESTAMO, F_APROBADO, CLASE_PRE, F_INICIO, VALOR, VLR_TOTAL, VLR_PAGADO, PLAZO, AMORTIZACION, MODALIDAD, I, VLR_AJUSTE, DIAS_INT, CUOTA, FACTOR, TIPO_CALEND, FORMAPAGO) VALUES ('BENCH1', 'B360', 'Prestamo a treinta anos', '2026-12-01', '2026-12-05', 'LIBR', '2027-01-01', 10000000, 10000000, 0, 360, 30, 'A', 12, 0, 30, 102861.26, 0.5, 'C', 'N');"
  # 2000 ledger rows on 1000 dates of the years before the loan starts.
  for ((i = 0; i < 1000; i++)); do
    d=$(date -u -d "2023-01-01 +$((i + i / 3)) days" +%F)
    echo "INSERT INTO LIB (EMPLEADO, N_PRESTAMO, CPTO_ASOC, VAL_POR, TP_CUOTA, TP_CPTO, FECHA, VALOR, ACUM_PAG, VALOR2) VALUES ('BENCH1', 'B360', 'K01', '', 'N', 'C', '$d', 10, 0, 0);"
    echo "INSERT INTO LIB (EMPLEADO, N_PRESTAMO, CPTO_ASOC, VAL_POR, TP_CUOTA, TP_CPTO, FECHA, VALOR, ACUM_PAG, VALOR2) VALUES ('BENCH1', 'B360', 'K01', '', '', 'I', '$d', 10, 0, 0);"
  done
  n=0
  for ((year = 2027; year < 2057; year++)); do
    for ((month = 1; month <= 12; month++)); do
      mes=$(printf %02d "$month")
      last=$(date -u -d "$year-$mes-01 +1 month -1 day" +%F)
      echo "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL) VALUES ('BN', 'BN', '$year', '$mes', '01', '$year-$mes-01', '$year-$mes-15');"
      echo "INSERT INTO CPR (TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, F_INICIAL, F_FINAL) VALUES ('BN', 'BN', '$year', '$mes', '02', '$year-$mes-16', '$last');"
      for prd in 01 02; do
        if ((n < 100)); then
          n=$((n + 1))
          echo "INSERT INTO PCD (TIPO_NOM, CLASE_NOM, EMPLEADO, N_PRESTAMO, ANO, MES, PERIODO, ACUM_ANT, ACUM_ACT, VLR_INT) VALUES ('BN', 'BN', 'BENCH1', 'B360', '$year', '$mes', '$prd', $((n * 1000)), $((n * 1000 + 2800)), $((100000 - n * 10)));"
        fi
      done
    done
  done
  echo "COMMIT;"
} >"$sql"

case "$db" in
  postgresql://*)
    # postgresql://user@/dbname?host=/socket/dir
    user=${db#postgresql://}; user=${user%%@*}
    name=${db#*@/}; name=${name%%\?*}
    sock=${db#*host=}
    psql -q -v ON_ERROR_STOP=1 -h "$sock" -U "$user" -d "$name" -f "$sql" >/dev/null ;;
  *) sqlite3 "$db" <"$sql" ;;
esac

"$tavro" var --db "$db" Tavro:Debug 0 >/dev/null
for ((r = 1; r <= runs; r++)); do
  start=$(date +%s%N)
  "$tavro" statement --db "$db" --employee BENCH1 --loan B360 --destination Disco \
    --file "$work/statement.pdf" --preview print >"$work/out.txt" 2>&1
  end=$(date +%s%N)
  pages=$(pdfinfo "$work/statement.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
  echo "run $r: $(((end - start) / 1000000)) ms, $(tail -1 "$work/out.txt"), ${pages:-?} pages"
done
