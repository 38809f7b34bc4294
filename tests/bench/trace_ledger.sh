#!/usr/bin/env bash
# Whole-process time of the statement of a loan with a 1,000-row ledger
# (LEDGER of bench_db.sh) with the trace on (Tavro:Debug 1) against the same
# statement with it off, in turn, and the ratio against the goal: the trace
# costs at most 3 times the statement without it.
#
#   tests/bench/trace_ledger.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: trace_ledger.sh BUILD_DIR [RUNS]}
runs=${2:-3}
tavro="$build/bin/tavro"
[ -x "$tavro" ] || { echo "trace_ledger: no $tavro; build the release preset first" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/tavro-trace.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$here/bench_db.sh" "$tavro" "$work/off.sqlite"
cp "$work/off.sqlite" "$work/on.sqlite"
"$tavro" var --db "$work/off.sqlite" Tavro:Debug 0 >/dev/null
"$tavro" var --db "$work/on.sqlite" Tavro:Debug 1 >/dev/null
run="statement --employee BENCH1 --loan LEDGER --destination Disco --preview print"
echo "1,000-row ledger, whole process: A = trace on, B = trace off; $(nproc) cores, $(date -u +%F)"
/usr/bin/python3 "$here/paired.py" --runs "$runs" --name "ledger 1000 rows, trace" --goal-max 3 \
  --a "$tavro $run --db $work/on.sqlite --file $work/on.pdf" \
  --b "$tavro $run --db $work/off.sqlite --file $work/off.pdf"
echo "  trace rows written in all: $("$tavro" trace --db "$work/on.sqlite" | wc -l)"
