#!/usr/bin/env bash
# The long statement (360 installments, 2000 ledger rows; see long_loan.sh)
# printed to PDF by whole `tavro statement` runs over PostgreSQL (A) and over
# SQLite (B), in turn, through paired.py, against the goal: PostgreSQL at
# most 1.3 times the SQLite time.
#
#   tests/bench/backends_run.sh BUILD_DIR [RUNS]
#
# PostgreSQL: the server of TAVRO_PG_URI (a database of the benchmark's own
# is made there and dropped at the end), or else a private server started
# with tests/support/pg_server.sh for the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/long_loan.sh"
build=${1:?usage: backends_run.sh BUILD_DIR [RUNS]}
runs=${2:-15}
tavro="$build/bin/tavro"
[ -x "$tavro" ] || { echo "backends_run: no $tavro; build the target tavro first" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
work=$(mktemp -d /tmp/tavro-backends-run.XXXXXX)
own_server=
pg_db=
cleanup() {
  if [ -n "$pg_db" ]; then
    psql -q -h "$sock" -U "$user" -d postgres -c "DROP DATABASE IF EXISTS $pg_db" >/dev/null 2>&1 || true
  fi
  if [ -n "$own_server" ]; then bash "$here/../support/pg_server.sh" stop "$own_server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

base=${TAVRO_PG_URI:-}
if [ -z "$base" ]; then
  base=$(bash "$here/../support/pg_server.sh" start 2>/dev/null)
  own_server=$(dirname "${base##*host=}")
fi
user=${base#postgresql://}; user=${user%%@*}
sock=${base#*host=}
pg_db=tavro_bench_$$
psql -q -h "$sock" -U "$user" -d postgres -c "CREATE DATABASE $pg_db" >/dev/null
pg="postgresql://$user@/$pg_db?host=$sock"
sqlite="$work/host.sqlite"

long_loan_sql 2000 >"$work/long_loan.sql"
for db in "$sqlite" "$pg"; do
  "$tavro" init --db "$db" --demo >/dev/null
  load_sql "$db" "$work/long_loan.sql"
  "$tavro" var --db "$db" Tavro:Debug 0 >/dev/null
done

run="statement --employee BENCH1 --loan B360 --destination Disco --preview print"
echo "long statement (360 installments, 2000 ledger rows), whole process: A = PostgreSQL, B = SQLite; $(nproc) cores, $(date -u +%F)"
/usr/bin/python3 "$here/paired.py" --runs "$runs" --name "long statement, PostgreSQL" --goal-max 1.3 \
  --a "$tavro $run --db $pg --file $work/p.pdf" \
  --b "$tavro $run --db $sqlite --file $work/s.pdf"
cmp -s <(statement_text "$work/s.pdf") <(statement_text "$work/p.pdf") \
  || { echo "backends_run: the two statements differ" >&2; exit 1; }
