#!/usr/bin/env bash
# Peak memory and time of one statement whose ledger has 1,000,000 rows: the
# demo loan 1020304050/1001 with 1,000 rows on each of 1,000 dates (stored
# out of date order, so the order of rows within a date counts), to PDF, as
# /usr/bin/time -v measures the whole process. The goal: memory flat (of
# the order of a page, not of the ledger) at the same speed.
#
#   tests/bench/million_ledger.sh BUILD_DIR [POSTGRESQL_URI] [RUNS]
#
# Without a URI the ledger goes into a scratch SQLite file; with one, into
# that database (emptied and filled with the demo company first).
set -euo pipefail
build=${1:?usage: million_ledger.sh BUILD_DIR [POSTGRESQL_URI] [RUNS]}
uri=${2:-}
runs=${3:-2}
tavro="$build/bin/tavro"
[ -x "$tavro" ] || { echo "million_ledger: no $tavro; build the release preset first" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/tavro-million.XXXXXX)
trap 'rm -rf "$work"' EXIT
rows="SELECT '1020304050', '1001', 'K01', '', 'N', 'C'"
columns="EMPLEADO, N_PRESTAMO, CPTO_ASOC, VAL_POR, TP_CUOTA, TP_CPTO, FECHA, VALOR, ACUM_PAG, VALOR2"
if [ -z "$uri" ]; then
  db="$work/ledger.sqlite"
  "$tavro" init --db "$db" --demo >/dev/null
  sqlite3 "$db" "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999)
    INSERT INTO LIB ($columns) $rows, date('2020-01-01', '+' || (i % 1000) || ' days'), 1, 0, 0 FROM n"
else
  db="$uri"
  "$tavro" init --db "$db" --demo --force >/dev/null
  psql -q "$db" -c "INSERT INTO LIB ($columns) $rows, date '2020-01-01' + (i % 1000), 1, 0, 0
    FROM generate_series(0, 999999) i"
fi
echo "1,000,000-row ledger on ${uri:+PostgreSQL}${uri:-SQLite}; $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg), $(date -u +%F)"
for ((r = 1; r <= runs; r++)); do
  /usr/bin/time -v "$tavro" statement --db "$db" --employee 1020304050 --loan 1001 \
    --destination Disco --file "$work/ledger.pdf" --preview print >"$work/run.log" 2>&1 ||
    { cat "$work/run.log" >&2; exit 1; }
  peak=$(awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$work/run.log")
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$work/run.log")
  echo "  run $r: peak memory $peak MB, wall time $wall"
done
