#!/usr/bin/env bash
# The 3,600-line statement to a PDF as a whole process against the limit: the
# minimal direct writer (direct_writer.cpp, tavro_direct_writer) writing the
# same pages, read from the statement's MetaFile pages, in turn, and the ratio
# against the goal (at most 2 times the limit).
#
#   tests/bench/direct_limit.sh BUILD_DIR [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: direct_limit.sh BUILD_DIR [RUNS]}
runs=${2:-9}
tavro="$build/bin/tavro"
direct="$build/bin/tavro_direct_writer"
for f in "$tavro" "$direct"; do
  [ -x "$f" ] || { echo "direct_limit: no $f; build the release preset first" >&2; exit 1; }
done
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/tavro-direct.XXXXXX)
trap 'rm -rf "$work"' EXIT
"$here/bench_db.sh" "$tavro" "$work/bench.sqlite"
mkdir "$work/pages"
"$tavro" statement --db "$work/bench.sqlite" --employee BENCH1 --loan L3600 --destination MetaFile \
  --file "$work/pages/P" --preview close >/dev/null
echo "3,600 lines to PDF, whole process: A = tavro, B = the minimal direct writer; $(nproc) cores, $(date -u +%F)"
/usr/bin/python3 "$here/paired.py" --runs "$runs" --name "statement, 3600 lines, against the limit" --goal-max 2 \
  --a "$tavro statement --db $work/bench.sqlite --employee BENCH1 --loan L3600 --destination Disco --file $work/tavro.pdf --preview print --company 'Industrias Andinas S.A.S.' --user demo" \
  --b "$direct $work/direct.pdf $(echo "$work"/pages/P*.wmf)"
echo "bytes: tavro $(stat -c %s "$work/tavro.pdf"), direct writer $(stat -c %s "$work/direct.pdf")"
