# The loans of the batch benchmarks, for scripts that source this file: the
# demo company and COUNT loans of employees B000001 ... with one loan L60 each
# (60 weekly installments, two pages), and no other loan.
#
#   batch_loans_db TAVRO DB COUNT   creates DB (a SQLite file) with those loans

batch_loans_db() {
  local tavro=$1 db=$2 count=$3 i e
  "$tavro" init --db "$db" --demo >/dev/null
  {
    echo "BEGIN;"
    echo "INSERT INTO TNM (TIPO_NOM, SEG_DIVISOR, SEG_MULT_A, SEG_MULT_B) VALUES ('BN', 1, 1, 1);"
    for ((i = 1; i <= count; i++)); do
      e=$(printf 'B%06d' "$i")
      echo "INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, TIPO_NOM, CLASE_NOM) VALUES ('$e', 'PRUEBA', 'LOTE $i', 'BN', 'BN');"
      echo "INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION, F_PRESTAMO, F_APROBADO, CLASE_PRE, F_INICIO, VALOR, VLR_TOTAL, VLR_PAGADO, PLAZO, AMORTIZACION, MODALIDAD, I, VLR_AJUSTE, DIAS_INT, CUOTA, FACTOR, TIPO_CALEND, FORMAPAGO) VALUES ('$e', 'L60', 'Prestamo de 60 cuotas', '1949-12-01', '1949-12-05', 'EDUC', '1950-01-02', 60000, 60000, 0, 60, 7, 'A', 12, 0, 7, 1080, 0.5, 'N', 'N');"
    done
    echo "COMMIT;"
  } | sqlite3 "$db"
  # Only the benchmark's loans: the demo ones are of other sizes.
  sqlite3 "$db" "DELETE FROM MSP WHERE EMPLEADO NOT LIKE 'B0%';"
}
