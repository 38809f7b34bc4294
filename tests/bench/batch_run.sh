#!/usr/bin/env bash
# Whole-process runs of `tavro batch`, measured with /usr/bin/time -v:
# LOANS statements of about 60 weekly installments (two pages each) into
# Disco PDFs, with one worker and with one worker per core; then the memory
# of one worker over MANY statements. Prints the figures:
#   wall time, CPU (user + system) per statement, largest resident set,
#   and the worker's resident set as the statements go by.
#
#   tests/bench/batch_run.sh BUILD_DIR [LOANS] [MANY]
#
# Defaults: LOANS 500, MANY 2000 (10000 for the month-end figure). Needs
# sqlite3, pdfinfo and GNU time (/usr/bin/time). Every statement reads rows
# of another employee; the worker keeps its SQLite page cache at 256 KB, full
# after about a thousand statements of this database, so past that the
# resident set stays where it is.
set -euo pipefail
. "$(dirname "$0")/batch_loans.sh"
build=${1:?usage: batch_run.sh BUILD_DIR [LOANS] [MANY]}
loans=${2:-500}
many=${3:-2000}
tavro="$build/bin/tavro"
[ -x "$tavro" ] || { echo "batch_run: no $tavro; build the target tavro first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "batch_run: /usr/bin/time (package time) is missing" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/tavro-batch-run.XXXXXX)
trap 'rm -rf "$work"' EXIT
cores=$(nproc)

# One batch under /usr/bin/time -v: prints wall seconds, CPU seconds, max RSS (KB).
timed_batch() {
  local db=$1 out=$2 jobs=$3
  rm -rf "$out"
  /usr/bin/time -v -o "$work/time.txt" "$tavro" batch --db "$db" --out "$out" --jobs "$jobs" \
    --destination Disco >"$work/batch.out" 2>"$work/batch.err" || {
    echo "batch_run: the batch failed:" >&2; tail -5 "$work/batch.out" "$work/batch.err" >&2; exit 1; }
  awk -F': ' '
    /Elapsed \(wall clock\)/ { n = split($2, t, ":"); wall = (n == 3) ? t[1] * 3600 + t[2] * 60 + t[3] : t[1] * 60 + t[2] }
    /User time/ { user = $2 } /System time/ { sys = $2 } /Maximum resident/ { rss = $2 }
    END { printf "%.2f %.2f %d\n", wall, user + sys, rss }' "$work/time.txt"
}

db="$work/batch.sqlite"
batch_loans_db "$tavro" "$db" "$loans"
"$tavro" statement --db "$db" --employee B000001 --loan L60 --destination Disco \
  --file "$work/one.pdf" >/dev/null
pages=$(pdfinfo "$work/one.pdf" | awk '/^Pages:/ {print $2}')
echo "batch of $loans statements, $pages pages each, on $cores cores ($(date -u +%F))"
read -r wall1 cpu1 rss1 < <(timed_batch "$db" "$work/out1" 1)
read -r walln cpun rssn < <(timed_batch "$db" "$work/outn" "$cores")
[ "$(ls "$work/outn"/*.pdf | wc -l)" -eq "$loans" ] || { echo "batch_run: PDFs missing" >&2; exit 1; }
awk -v l="$loans" -v c="$cores" -v w1="$wall1" -v c1="$cpu1" -v r1="$rss1" \
    -v wn="$walln" -v cn="$cpun" -v rn="$rssn" 'BEGIN {
  printf "  1 worker:   %6.2f s wall, %5.2f ms CPU per statement, %6d KB max RSS\n", w1, c1 * 1000 / l, r1
  printf "  %d workers: %6.2f s wall, %5.2f ms CPU per statement, %6d KB max RSS\n", c, wn, cn * 1000 / l, rn
  printf "  speed-up %.2f with %d workers; wall(%d) / (wall(1) / %d) = %.2f (goal: at most 1.20)\n", w1 / wn, c, c, c, wn / (w1 / c)
}'

# One worker over many statements: its resident set sampled as they go.
db="$work/many.sqlite"
batch_loans_db "$tavro" "$db" "$many"
rm -rf "$work/many"
"$tavro" batch --db "$db" --out "$work/many" --jobs 1 --destination Disco >/dev/null 2>&1 &
batch=$!
echo "one worker over $many statements (statements done: resident set of the worker):"
samples=""
while kill -0 "$batch" 2>/dev/null; do
  worker=$(ps --ppid "$batch" -o pid= 2>/dev/null | head -1 | tr -d ' ' || true)
  done_now=0
  [ -f "$work/many/manifest.jsonl" ] && done_now=$(wc -l <"$work/many/manifest.jsonl")
  if [ -n "$worker" ] && [ "$done_now" -gt 0 ]; then
    rss=$(awk '/^VmRSS/ {print $2}' "/proc/$worker/status" 2>/dev/null || true)
    [ -n "$rss" ] && samples+="$done_now:$rss "
  fi
  sleep 0.5
done
wait "$batch" || true
echo "$samples" | tr ' ' '\n' | awk -F: 'NF == 2 { n++; d[n] = $1; r[n] = $2 }
  END {
    if (n == 0) { print "  no samples"; exit }
    step = (n > 8) ? int(n / 8) : 1
    for (i = 1; i <= n; i += step) printf "  %6d: %6d KB\n", d[i], r[i]
    if ((n - 1) % step) printf "  %6d: %6d KB\n", d[n], r[n]
    first = (n > 4) ? int(n / 4) : 1
    printf "  growth from %d to %d statements: %+d KB\n", d[first], d[n], r[n] - r[first]
  }'
