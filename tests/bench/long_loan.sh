# The long loan of the whole-process benchmarks, for scripts that source this
# file: employee BENCH1, loan B360 of the demo company, 360 monthly
# installments from 01.01.2027, a ledger of ROWS rows (two on each date, in
# the years before the loan starts), a 30-year half-month payroll calendar
# and deductions in its first 100 periods.
#
#   long_loan_sql ROWS >FILE     the rows as SQL, in one transaction
#   load_sql DB FILE             runs FILE on DB (a SQLite file or a
#                                postgresql://user@/dbname?host=/socket/dir URI)
#   run_ms TAVRO DB PDF          one `tavro statement` of the loan to PDF; prints
#                                its wall time in ms, fails when the run fails

long_loan_sql() {
  local rows=${1:-2000} i d n year month mes last prd
  echo "BEGIN;"
  echo "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, TIPO_NOM, CLASE_NOM) VALUES ('BENCH1', 'PRUEBA', 'LARGA', 'BN', 'BN');"
  echo "INSERT INTO TNM (TIPO_NOM, SEG_DIVISOR, SEG_MULT_A, SEG_MULT_B) VALUES ('BN', 1, 1, 1);"
  echo "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION, F_PRESTAMO, F_APROBADO, CLASE_PRE, F_INICIO, VALOR, VLR_TOTAL, VLR_PAGADO, PLAZO, AMORTIZACION, MODALIDAD, I, VLR_AJUSTE, DIAS_INT, CUOTA, FACTOR, TIPO_CALEND, FORMAPAGO) VALUES ('BENCH1', 'B360', 'Prestamo a treinta anos', '2026-12-01', '2026-12-05', 'LIBR', '2027-01-01', 10000000, 10000000, 0, 360, 30, 'A', 12, 0, 30, 102861.26, 0.5, 'C', 'N');"
  for ((i = 0; i < rows / 2; i++)); do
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
}

load_sql() {
  local db=$1 file=$2 user name sock
  case "$db" in
    postgresql://*)
      user=${db#postgresql://}; user=${user%%@*}
      name=${db#*@/}; name=${name%%\?*}
      sock=${db#*host=}
      psql -q -v ON_ERROR_STOP=1 -h "$sock" -U "$user" -d "$name" -f "$file" >/dev/null ;;
    *) sqlite3 "$db" <"$file" ;;
  esac
}

run_ms() {
  local tavro=$1 db=$2 pdf=$3 start end
  start=$(date +%s%N)
  "$tavro" statement --db "$db" --employee BENCH1 --loan B360 --destination Disco \
    --file "$pdf" --preview print >"$pdf.out" 2>&1 || { cat "$pdf.out" >&2; return 1; }
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

# The median of the numbers given.
median() {
  printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}

# The text of a statement PDF with the time of the run (hh.mm.ss) masked.
statement_text() {
  pdftotext "$1" - | sed -E 's/[0-9]{2}\.[0-9]{2}\.[0-9]{2}\b/TIME/g'
}
