#!/usr/bin/env bash
# The ReportLab peer printing the statements of batch_run.sh (LOANS loans of
# about 60 weekly installments, two pages each) in one Python process, and
# its CPU per statement: the figure the batch goal is set against (tavro's
# batch at most 1/3 of it per statement; batch_run.sh prints tavro's).
#
#   tests/bench/peer_batch.sh BUILD_DIR [LOANS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/batch_loans.sh"
build=${1:?usage: peer_batch.sh BUILD_DIR [LOANS]}
loans=${2:-500}
tavro="$build/bin/tavro"
data="$build/bin/tavro_statement_data"
for f in "$tavro" "$data"; do
  [ -x "$f" ] || { echo "peer_batch: no $f; build the release preset first" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "peer_batch: /usr/bin/time (package time) is missing" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d /tmp/tavro-peer-batch.XXXXXX)
trap 'rm -rf "$work"' EXIT

# The loans of batch_run.sh: employees B000001 ... with one loan L60 each.
db="$work/batch.sqlite"
batch_loans_db "$tavro" "$db" "$loans"
for ((i = 1; i <= loans; i++)); do
  "$data" "$db" "$(printf 'B%06d' "$i")" L60
done >"$work/statements.jsonl"

/usr/bin/time -f "%e %U %S %M" -o "$work/time.txt" /usr/bin/python3 "$here/reportlab_peer.py" \
  "$here/../../output/tavro001_layout.txt" "$work/statements.jsonl" --batch "$work/out"
[ "$(ls "$work/out"/*.pdf | wc -l)" -eq "$loans" ] || { echo "peer_batch: PDFs missing" >&2; exit 1; }
read -r wall user sys rss <"$work/time.txt"
awk -v l="$loans" -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" 'BEGIN {
  printf "ReportLab peer, %d statements in one process: %.2f s wall, %.2f ms CPU per statement, %d KB max RSS\n", l, w, (u + s) * 1000 / l, r
  printf "  goal for tavro batch: at most %.2f ms CPU per statement (1/3 of the peer)\n", (u + s) * 1000 / l / 3
}'
