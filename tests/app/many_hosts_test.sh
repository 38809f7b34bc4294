#!/usr/bin/env bash
# A month end on many hosts against one PostgreSQL server, with an outage in
# the middle. Each host and the server is a network namespace of its own,
# joined by a bridge; the hosts reach the server over TCP with a SCRAM
# password (given in PGPASSWORD, never on a command line). Three shards run
# at once, one from each host; the test stops the server while every worker
# waits on a held lock of the ledger table (so the stop falls in the middle
# of statements, whatever the machine's speed), starts it again once every
# shard said it lost the database, and checks that every shard ends with 0,
# every loan is delivered exactly once, the statements cut short say so in
# the manifest, and each statement is the same text as the statement
# printed alone.
#
#   many_hosts_test.sh BUILD     (as root; exits 77, skipped, otherwise)
#
# Everything it makes (namespaces, bridge, server, folders) goes at its end,
# also when it fails or is ended by INT, TERM or HUP; what a run killed
# outright left, the next one clears (tests/support/net_hosts.sh). No step
# waits for a time: each waits for what it needs (a lock held, a message
# written, a process ended), within bounds that only end a broken run.
set -uo pipefail

build=${1:?usage: many_hosts_test.sh BUILD}
tavro=$build/bin/tavro
pgbin=${PG_BIN:-/usr/lib/postgresql/15/bin}
shards=3
jobs=2
loans=60

skip() {
  echo "SKIP: many hosts test: $*"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root to make network namespaces (run the test command as root)"
command -v ip >/dev/null || skip "no ip command: install iproute2 (scripts/setup.sh)"
[ -x "$pgbin/postgres" ] || skip "no PostgreSQL 15 server in $pgbin: install postgresql (scripts/setup.sh)"
command -v pdftotext >/dev/null || skip "no pdftotext: install poppler-utils (scripts/setup.sh)"
[ -x "$tavro" ] || { echo "FAULT: no $tavro: build first"; exit 1; }

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/net_hosts.sh"

fault() { net_fail "$@"; }

# Waits up to $1 seconds for the command after it to succeed; no speed is
# assumed, the bound is only there so that a broken run ends.
wait_for() {
  local bound=$1
  shift
  local end=$((SECONDS + bound))
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.2
  done
}

# The network (198.18.0.0/15 is the range set aside for testing networks)
# and the server, which the hosts reach over TCP with the SCRAM password.
net_hosts_begin tv "$shards" 198.18.77
NET_PG_OPTS="-c fsync=off -c password_encryption=scram-sha-256"
net_server_init
base=$net_base
uri=$net_uri
pids=() # the shards
export QT_QPA_PLATFORM=offscreen

# The loans: the demo company, its loans that print cleanly and $loans two-page
# loans, made from the first host.
on_host() { net_on_host "$@"; }
on_host 1 "$tavro" init --db "$uri" --demo >"$base/init.log" 2>&1 || fault "tavro init over TCP failed: $(cat "$base/init.log")"
net_psql -d payroll <<SQL || fault "cannot add the loans"
SET ROLE tavro;
-- The demo loans whose references are missing end early (2) by design: not part of a clean month.
DELETE FROM MSP WHERE N_PRESTAMO IN ('9001', '9002', '9003');
INSERT INTO TNM (TIPO_NOM, SEG_DIVISOR, SEG_MULT_A, SEG_MULT_B) VALUES ('BN', 1, 1, 1);
INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, TIPO_NOM, CLASE_NOM)
  SELECT 'B' || lpad(i::text, 6, '0'), 'PRUEBA', 'LOTE ' || i, 'BN', 'BN' FROM generate_series(1, $loans) i;
INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION, F_PRESTAMO, F_APROBADO, CLASE_PRE, F_INICIO, VALOR,
    VLR_TOTAL, VLR_PAGADO, PLAZO, AMORTIZACION, MODALIDAD, I, VLR_AJUSTE, DIAS_INT, CUOTA, FACTOR,
    TIPO_CALEND, FORMAPAGO)
  SELECT 'B' || lpad(i::text, 6, '0'), 'L60', 'Prestamo de 60 cuotas', '1949-12-01', '1949-12-05',
    'EDUC', '1950-01-02', 60000 + i, 60000 + i, 0, 60, 7, 'A', 12, 0, 7, 1080, 0.5, 'N', 'N'
  FROM generate_series(1, $loans) i;
SQL
net_psql -d payroll -c "SELECT employee || ' ' || loan FROM (SELECT empleado AS employee, n_prestamo AS loan FROM msp) m ORDER BY 1" >"$base/loans.txt" ||
  fault "cannot list the loans"
total=$(wc -l <"$base/loans.txt")

# The ledger held locked: every worker stops at its first ledger read.
mkfifo "$base/lock.in"
net_psql -d payroll <"$base/lock.in" >"$base/lock.out" 2>&1 &
net_track_pid $!
lockpid=$!
exec 7>"$base/lock.in"
echo "BEGIN; LOCK TABLE lib IN ACCESS EXCLUSIVE MODE; SELECT 'locked';" >&7
wait_for 60 grep -q locked "$base/lock.out" || fault "the ledger could not be locked: $(cat "$base/lock.out")"

mkdir -p "$base/out"
for ((k = 1; k <= shards; k++)); do
  on_host "$k" timeout 900 "$tavro" batch --db "$uri" --out "$base/out" --destination Disco \
    --jobs "$jobs" --shard "$k/$shards" --retry-for 300 >"$base/shard$k.out" 2>"$base/shard$k.err" 7>&- &
  pids+=($!)
  net_track_pid $!
done
waiting() {
  local n p
  for p in "${pids[@]}"; do
    kill -0 "$p" 2>/dev/null || fault "a shard ended before its workers reached the ledger: $(tail -n 3 "$base"/shard*.err)"
  done
  n=$(net_psql -d payroll -c "SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND usename = 'tavro'") || return 1
  [ "$n" -ge $((shards * jobs)) ]
}
wait_for 300 waiting || fault "the workers did not all reach the ledger: $(cat "$base"/shard*.err)"

# The outage: the server goes while every worker is in the middle of a statement.
net_server_stop || fault "the server did not stop"
exec 7>&-
kill "$lockpid" 2>/dev/null
wait "$lockpid" 2>/dev/null
lost() {
  local k
  for ((k = 1; k <= shards; k++)); do
    grep -q "the database was lost" "$base/shard$k.err" || return 1
  done
}
wait_for 300 lost || fault "not every shard noticed the lost database: $(tail -n 3 "$base"/shard*.err)"
for ((k = 1; k <= shards; k++)); do
  kill -0 "${pids[$((k - 1))]}" 2>/dev/null || fault "shard $k ended while the server was away: $(cat "$base/shard$k.err")"
done
sleep 2 # the server stays away a little longer, while the shards ask for it
net_server_start || fault "the server did not start again: $(tail -3 "$base/log/server.log")"

failed=0
for ((k = 1; k <= shards; k++)); do
  wait "${pids[$((k - 1))]}"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAULT: shard $k ended with $status, not 0:"
    tail -n 5 "$base/shard$k.out" "$base/shard$k.err"
    failed=1
  fi
done
[ "$failed" -eq 0 ] || exit 1

# Every loan delivered once, in one manifest; each shard's cut-short
# statements record their retry.
python3 - "$base/out" "$base/loans.txt" "$shards" <<'PY' || exit 1
import json, sys, glob, collections
out, listing, shards = sys.argv[1], sys.argv[2], int(sys.argv[3])
want = set(tuple(l.split()) for l in open(listing) if l.strip())
seen = collections.Counter()
faults = []
for k in range(1, shards + 1):
    retried = 0
    for line in open(f"{out}/manifest-{k}-of-{shards}.jsonl"):
        r = json.loads(line)
        if r["outcome"] == "delivered" and r["status"] == 0:
            seen[(r["employee"], r["loan"])] += 1
        else:
            faults.append(f"shard {k}: {r['employee']}/{r['loan']} {r['outcome']}: {r['messages']}")
        if r.get("retries", 0) >= 1:
            retried += 1
            if not any("printed again from the start" in m for m in r["messages"]):
                faults.append(f"shard {k}: {r['employee']}/{r['loan']} retried without a word of it")
    if retried == 0:
        faults.append(f"shard {k}: no statement records a retry, though its workers were cut short")
for key in sorted(want):
    if seen[key] != 1:
        faults.append(f"{key[0]}/{key[1]} delivered {seen[key]} times")
for key in sorted(set(seen) - want):
    faults.append(f"{key[0]}/{key[1]} delivered but not a loan")
for f in faults:
    print("FAULT:", f)
sys.exit(1 if faults else 0)
PY

# Each statement as the same statement printed alone (the run's date and
# time masked).
mkdir -p "$base/alone"
mask() { pdftotext -raw "$1" - | sed -E 's/[0-9]{2}\.[0-9]{2}\.[0-9]{4}/DATE/g; s/[0-9]{2}\.[0-9]{2}\.[0-9]{2}\b/TIME/g'; }
differ=0
while read -r e l; do
  on_host 2 "$tavro" statement --db "$uri" --employee "$e" --loan "$l" --destination Disco \
    --file "$base/alone/$e-$l.pdf" >/dev/null 2>&1 || { echo "FAULT: $e/$l alone failed"; differ=1; continue; }
  if ! cmp -s <(mask "$base/out/$e-$l.pdf") <(mask "$base/alone/$e-$l.pdf"); then
    echo "FAULT: $e/$l of the batch is not the statement printed alone"
    differ=1
  fi
done <"$base/loans.txt"
[ "$differ" -eq 0 ] || exit 1
echo "many hosts: $total loans over $shards shards from $shards hosts over TCP, the server stopped mid-run: every shard 0, every loan delivered once, each as printed alone"
echo "1 passed, 0 failed"
