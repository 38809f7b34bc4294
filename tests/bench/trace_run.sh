#!/usr/bin/env bash
# The cost of the trace on the long loan of long_loan.sh with a 1,000-row
# ledger: 360 installments, every pass tracing each of the 500 commitments,
# some 190,000 trace rows a statement (trace_ledger.sh measures a loan of
# 12 installments). Whole `tavro statement` runs to PDF with Tavro:Debug 1
# (A) and 0 (B), in turn, through paired.py, against the goal: the trace on
# at most 2 times the trace off.
#
#   tests/bench/trace_run.sh BUILD_DIR [DB] [RUNS]
#
# DB is a SQLite file (default: a temporary one) or a PostgreSQL URI such as
# the one tests/support/pg_server.sh prints; its tables are emptied first.
# With the trace on the runs add to RRU; it is emptied at the end.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/long_loan.sh"
build=${1:?usage: trace_run.sh BUILD_DIR [DB] [RUNS]}
tavro="$build/bin/tavro"
[ -x "$tavro" ] || { echo "trace_run: no $tavro; build the target tavro first" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d /tmp/tavro-trace-run.XXXXXX)
trap 'rm -rf "$work"' EXIT
db=${2:-}
runs=${3:-7}

# Two databases of the same content, one with the trace on.
if [ -z "$db" ]; then
  on="$work/on.sqlite" off="$work/off.sqlite"
  "$tavro" init --db "$on" --demo >/dev/null
  long_loan_sql 1000 >"$work/loan.sql"
  load_sql "$on" "$work/loan.sql"
  cp "$on" "$off"
  backend=SQLite
else
  # One PostgreSQL database serves both: the switch is set by the command.
  on="$db" off="$db"
  "$tavro" init --db "$db" --demo --force >/dev/null
  long_loan_sql 1000 >"$work/loan.sql"
  load_sql "$db" "$work/loan.sql"
  backend=PostgreSQL
fi
"$tavro" var --db "$on" Tavro:Debug 1 >/dev/null
rows_before=$("$tavro" trace --db "$on" | wc -l)
run="statement --employee BENCH1 --loan B360 --destination Disco --preview print"
echo "1,000-row ledger, 360 installments, $backend, whole process: A = trace on, B = trace off; $(nproc) cores, $(date -u +%F)"
if [ "$on" = "$off" ]; then
  # The switch for each run: a variable the statement reads at its start.
  a="sh -c '$tavro var --db \"$db\" Tavro:Debug 1 >/dev/null && exec $tavro $run --db \"$db\" --file $work/on.pdf'"
  b="sh -c '$tavro var --db \"$db\" Tavro:Debug 0 >/dev/null && exec $tavro $run --db \"$db\" --file $work/off.pdf'"
else
  a="$tavro $run --db $on --file $work/on.pdf"
  b="$tavro $run --db $off --file $work/off.pdf"
fi
/usr/bin/python3 "$here/paired.py" --runs "$runs" --name "ledger 1000 rows x 360, trace" \
  --goal-max 2 --a "$a" --b "$b"
rows=$(($("$tavro" trace --db "$on" | wc -l) - rows_before))
echo "  trace rows a statement writes: $((rows / (runs + 1)))"
cmp -s <(statement_text "$work/off.pdf") <(statement_text "$work/on.pdf") \
  || { echo "trace_run: the statement printed with the trace differs" >&2; exit 1; }
"$tavro" trace --db "$on" --clear >/dev/null
"$tavro" var --db "$on" Tavro:Debug 0 >/dev/null
