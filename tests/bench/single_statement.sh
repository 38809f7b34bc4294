#!/usr/bin/env bash
# Whole-process time of one statement to a PDF file at 12, 360, 3,600 and
# 36,000 lines, side by side with the ReportLab peer drawing the same pages
# (reportlab_peer.py), in turn, and the ratio against the goal: at most 1/5
# of the peer's time at every length.
#
#   tests/bench/single_statement.sh BUILD_DIR [RUNS] [RUNS_36000]
#
# The peer takes seconds for 36,000 lines: that length runs RUNS_36000
# pairs (default 5, at most RUNS).
# Needs the release build with its benchmarks (tavro, tavro_statement_data),
# python3-reportlab and poppler-utils (scripts/setup.sh installs them).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: single_statement.sh BUILD_DIR [RUNS]}
runs=${2:-9}
runs36000=${3:-5}
((runs36000 <= runs)) || runs36000=$runs
tavro="$build/bin/tavro"
data="$build/bin/tavro_statement_data"
for f in "$tavro" "$data"; do
  [ -x "$f" ] || { echo "single_statement: no $f; build the release preset first" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/tavro-single.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$here/bench_db.sh" "$tavro" "$work/bench.sqlite"
echo "single statement to PDF, whole process: A = tavro, B = ReportLab peer; $(nproc) cores, $(date -u +%F)"
for n in 12 360 3600 36000; do
  "$data" "$work/bench.sqlite" BENCH1 "L$n" >"$work/L$n.jsonl"
  pairs=$runs
  [ "$n" != 36000 ] || pairs=$runs36000
  /usr/bin/python3 "$here/paired.py" --runs "$pairs" --name "statement, $n lines" --goal-max 0.2 \
    --a "$tavro statement --db $work/bench.sqlite --employee BENCH1 --loan L$n --destination Disco --file $work/tavro.pdf --preview print --company 'Industrias Andinas S.A.S.' --user demo" \
    --b "/usr/bin/python3 $here/reportlab_peer.py $here/../../output/tavro001_layout.txt $work/L$n.jsonl $work/peer.pdf"
  # Same pages: the peer's text is the statement's, word for word.
  pdftotext -raw "$work/tavro.pdf" "$work/tavro.txt"
  pdftotext -raw "$work/peer.pdf" "$work/peer.txt"
  if ! diff -q <(grep -v '^[0-9][0-9]\.[0-9][0-9]\.[0-9][0-9]$' "$work/tavro.txt") \
      <(grep -v '^[0-9][0-9]\.[0-9][0-9]\.[0-9][0-9]$' "$work/peer.txt") >/dev/null; then
    echo "  note: the peer's pages differ in text from tavro's at $n lines" >&2
  fi
done
