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
. "$(dirname "$0")/long_loan.sh"
build=${1:?usage: statement_run.sh BUILD_DIR [DB] [RUNS]}
tavro="$build/bin/tavro"
[ -x "$tavro" ] || { echo "statement_run: no $tavro; build the target tavro first" >&2; exit 1; }
work=$(mktemp -d /tmp/tavro-statement-run.XXXXXX)
trap 'rm -rf "$work"' EXIT
db=${2:-$work/host.sqlite}
runs=${3:-3}

"$tavro" init --db "$db" --demo --force >/dev/null

sql="$work/long_loan.sql"
long_loan_sql 2000 >"$sql"
load_sql "$db" "$sql"

"$tavro" var --db "$db" Tavro:Debug 0 >/dev/null
for ((r = 1; r <= runs; r++)); do
  start=$(date +%s%N)
  "$tavro" statement --db "$db" --employee BENCH1 --loan B360 --destination Disco \
    --file "$work/statement.pdf" --preview print >"$work/out.txt" 2>&1
  end=$(date +%s%N)
  pages=$(pdfinfo "$work/statement.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
  echo "run $r: $(((end - start) / 1000000)) ms, $(tail -1 "$work/out.txt"), ${pages:-?} pages"
done
