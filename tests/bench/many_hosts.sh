#!/usr/bin/env bash
# The month end on many hosts: 1 to 4 hosts, each a network namespace of its
# own pinned to 3 cores and running `tavro batch --jobs 3 --shard K/N`,
# against one PostgreSQL 15 server in a namespace of its own on 3 cores, over
# TCP with a SCRAM password, at each table size given. For each number of
# hosts it prints the statements a second, the server's CPU a statement (its
# processes' user and system time, the finished backends' included) and the
# queries a statement (pg_stat_statements: the reads and writes, a cursor's
# DECLARE counting for its FETCH and CLOSE; and every statement the server
# ran, the transactions' own included). Then, at the first size and with
# every host, a 10 s outage of the server in the middle of the batch: every
# shard must end with 0 and every loan be delivered once.
#
#   tests/bench/many_hosts.sh BUILD [LOANS ...]    (as root; default 20000 200000)
#
# PER_HOST (default 1000) statements each host prints in a run; HOSTS (default
# "1 2 3 4"); RUNS (default 3) runs of each, the median quoted; OUTAGE=0 leaves
# the outage out. QUERIES=1 prints, after each run, the server's costliest
# statements (calls, execution and planning ms a printed statement);
# PERF_DATA=FILE records the server's cores with perf during each run (the
# last run's stays; perf report -i FILE --comm postgres); OUTAGE_KEEP=DIR
# keeps the outage run's manifests and the shards' output. Everything it makes
# goes at its end (tests/support/net_hosts.sh).
set -uo pipefail

build=${1:?usage: many_hosts.sh BUILD [LOANS ...]}
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(20000 200000)
tavro=$(realpath "$build/bin/tavro")
per_host=${PER_HOST:-1000}
host_counts=(${HOSTS:-1 2 3 4})
runs=${RUNS:-3}
cores_per=3

[ "$(id -u)" -eq 0 ] || { echo "many_hosts: run as root (network namespaces)" >&2; exit 2; }
command -v ip >/dev/null || { echo "many_hosts: no ip: install iproute2 (scripts/setup.sh)" >&2; exit 2; }
[ "$(nproc)" -ge $((cores_per * 5)) ] || echo "many_hosts: fewer than $((cores_per * 5)) cores: hosts and server share cores" >&2

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../support/net_hosts.sh"
die() { echo "many_hosts: $*" >&2; exit 1; }

net_hosts_begin tb 4 198.18.78
base=$net_base
hosts=("${net_hosts[@]}")
server_cores=0-$((cores_per - 1))
NET_SERVER_CORES=$server_cores
NET_PG_OPTS="-c shared_buffers=256MB -c shared_preload_libraries=pg_stat_statements -c pg_stat_statements.track=all -c pg_stat_statements.track_planning=on -c pg_stat_statements.max=50000"
net_server_init
start_server() { net_server_start; }
stop_server() { net_server_stop; }
psql_local() { net_psql "$@"; }
psql_local -d payroll -c "CREATE EXTENSION pg_stat_statements" >/dev/null || die "no pg_stat_statements"
export QT_QPA_PLATFORM=offscreen
uri=$net_uri

# The server's CPU so far, in clock ticks: every process of the server, and
# the backends that have ended (counted in the postmaster's children's time).
server_ticks() {
  local pm total=0 pid f
  pm=$(head -1 "$base/data/postmaster.pid")
  for pid in $pm $(pgrep -P "$pm"); do
    f=$(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null) || continue
    set -- $f
    total=$((total + ${12} + ${13}))
    [ "$pid" = "$pm" ] && total=$((total + ${14} + ${15}))
  done
  echo "$total"
}
ticks_per_s=$(getconf CLK_TCK)

load_loans() {
  local count=$1
  ip netns exec "${hosts[0]}" "$tavro" init --db "$uri" --demo --force >/dev/null 2>&1 || die "tavro init failed"
  psql_local -d payroll >/dev/null <<SQL || die "cannot add the loans"
SET ROLE tavro;
DELETE FROM MSP;
INSERT INTO TNM (TIPO_NOM, SEG_DIVISOR, SEG_MULT_A, SEG_MULT_B) VALUES ('BN', 1, 1, 1);
INSERT INTO EMP (EMPLEADO, APELLIDOS, NOMBRES, TIPO_NOM, CLASE_NOM)
  SELECT 'B' || lpad(i::text, 7, '0'), 'PRUEBA', 'LOTE ' || i, 'BN', 'BN' FROM generate_series(1, $count) i;
INSERT INTO MSP (EMPLEADO, N_PRESTAMO, DESCRIPCION, F_PRESTAMO, F_APROBADO, CLASE_PRE, F_INICIO, VALOR,
    VLR_TOTAL, VLR_PAGADO, PLAZO, AMORTIZACION, MODALIDAD, I, VLR_AJUSTE, DIAS_INT, CUOTA, FACTOR,
    TIPO_CALEND, FORMAPAGO)
  SELECT 'B' || lpad(i::text, 7, '0'), 'L60', 'Prestamo de 60 cuotas', '1949-12-01', '1949-12-05',
    'EDUC', '1950-01-02', 60000, 60000, 0, 60, 7, 'A', 12, 0, 7, 1080, 0.5, 'N', 'N'
  FROM generate_series(1, $count) i;
SQL
  # The loading's own work (autovacuum, the checkpoint of its WAL) done
  # before the clock starts.
  psql_local -d payroll -c "VACUUM ANALYZE" -c "CHECKPOINT" >/dev/null
}

# One run: hosts 1..H print shards 1..H of N (N = loans / PER_HOST), each host
# on its own cores. Prints "statements seconds server_ms_per_statement
# selects_per_statement all_per_statement exits".
run_hosts() {
  local h=$1 count=$2 extra=${3:-} n k t0 t1 c0 c1 pids=() exits="" done_count out
  n=$((count / per_host))
  out=$base/out
  rm -rf "$out"
  mkdir -p "$out"
  psql_local -d payroll -c "SELECT pg_stat_statements_reset()" >/dev/null
  local perf=""
  if [ -n "${PERF_DATA:-}" ]; then
    # The server's cores sampled (perf report --comm postgres shows its part).
    perf record -q -C "$server_cores" -F 1999 -g -o "$PERF_DATA" 2>/dev/null &
    perf=$!
  fi
  c0=$(server_ticks)
  t0=$(date +%s.%N)
  for ((k = 1; k <= h; k++)); do
    ip netns exec "${hosts[$((k - 1))]}" taskset -c "$((k * cores_per))-$((k * cores_per + cores_per - 1))" \
      "$tavro" batch --db "$uri" --out "$out" --destination Disco --jobs "$cores_per" --shard "$k/$n" \
      >"$base/run$k.out" 2>"$base/run$k.err" &
    pids+=($!)
  done
  [ -n "$extra" ] && $extra
  for ((k = 1; k <= h; k++)); do
    wait "${pids[$((k - 1))]}"
    exits+="$?"
  done
  t1=$(date +%s.%N)
  c1=$(server_ticks)
  if [ -n "$perf" ]; then kill -INT "$perf"; wait "$perf"; fi
  done_count=$(cat "$out"/manifest-*-of-"$n".jsonl | grep -c '"outcome":"delivered"')
  local stats
  # A query: what the statement asks of the database. The transaction's
  # own statements are not, and a cursor's FETCH and CLOSE belong to the
  # query its DECLARE holds (they go in the same round trip).
  stats=$(psql_local -d payroll -c "SELECT coalesce(sum(calls) FILTER (WHERE query !~* '^(begin|rollback|commit|set|show|deallocate|fetch|close)'), 0) || ' ' || coalesce(sum(calls), 0) FROM pg_stat_statements s JOIN pg_roles r ON r.oid = s.userid WHERE r.rolname = 'tavro'")
  # Where the server's time went, query by query (QUERIES=1 prints it).
  if [ "${QUERIES:-0}" != 0 ]; then
    psql_local -d payroll -F ' | ' -c "SELECT round(calls::numeric / $done_count, 3), round((total_exec_time / $done_count)::numeric, 4), round((total_plan_time / $done_count)::numeric, 4), left(regexp_replace(query, '\\s+', ' ', 'g'), 110) FROM pg_stat_statements s JOIN pg_roles r ON r.oid = s.userid WHERE r.rolname = 'tavro' ORDER BY total_exec_time + total_plan_time DESC LIMIT 14" |
      sed 's/^/    calls, exec ms, plan ms a statement | /' >&2
  fi
  python3 - "$done_count" "$t0" "$t1" "$c0" "$c1" "$ticks_per_s" $stats "$exits" <<'PY'
import sys
n, t0, t1, c0, c1, tps, sel, allq, exits = sys.argv[1:]
n = int(n); wall = float(t1) - float(t0)
cpu_ms = (int(c1) - int(c0)) / int(tps) * 1000
print(f"{n} {wall:.2f} {cpu_ms / max(n, 1):.3f} {int(sel) / max(n, 1):.2f} {int(allq) / max(n, 1):.2f} {exits}")
PY
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "many_hosts: $(date -u +%Y-%m-%dT%H:%MZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), $tavro"
for count in "${sizes[@]}"; do
  load_loans "$count"
  base_rate=""
  for h in "${host_counts[@]}"; do
    : >"$base/rows"
    for ((r = 1; r <= runs; r++)); do
      run_hosts "$h" "$count" >>"$base/rows"
    done
    rate=$(awk '{print $1 / $2}' "$base/rows" | median)
    cpu=$(awk '{print $3}' "$base/rows" | median)
    sel=$(awk '{print $4}' "$base/rows" | median)
    allq=$(awk '{print $5}' "$base/rows" | median)
    exits=$(awk '{print $6}' "$base/rows" | sort -u | tr '\n' ' ')
    [ -n "$base_rate" ] || base_rate=$rate
    printf "loans %7d  hosts %d  %7.1f statements/s (%.2f of 1 host)  server %.3f ms CPU/statement  queries/statement %s (all statements %s)  exits %s\n" \
      "$count" "$h" "$rate" "$(echo "$rate / $base_rate" | bc -l)" "$cpu" "$sel" "$allq" "$exits"
  done
done

if [ "${OUTAGE:-1}" != 0 ]; then
  # The outage: once the hosts have printed some statements, the server goes
  # for 10 s, then comes back.
  count=${sizes[0]}
  load_loans "$count"
  h=${host_counts[${#host_counts[@]} - 1]}
  outage() {
    local end=$((SECONDS + 120))
    until [ "$(cat "$base"/out/manifest-*.jsonl 2>/dev/null | wc -l)" -ge $((h * per_host / 5)) ] || [ $SECONDS -ge $end ]; do
      sleep 0.1
    done
    stop_server
    sleep 10
    start_server
  }
  row=$(run_hosts "$h" "$count" outage)
  set -- $row
  retried=$(cat "$base"/out/manifest-*.jsonl | grep -c '"retries"')
  dup=$(cat "$base"/out/manifest-*.jsonl | python3 -c 'import sys, json, collections; c = collections.Counter((r["employee"], r["loan"]) for r in map(json.loads, sys.stdin) if r["outcome"] == "delivered"); print(sum(1 for v in c.values() if v != 1))')
  want=$(( $(psql_local -d payroll -c "SELECT count(*) FROM msp WHERE true") ))
  # OUTAGE_KEEP=DIR keeps the outage's manifests and the shards' output there.
  if [ -n "${OUTAGE_KEEP:-}" ]; then
    mkdir -p "$OUTAGE_KEEP" && cp "$base"/out/manifest-*.jsonl "$base"/run*.out "$base"/run*.err "$OUTAGE_KEEP"/
  fi
  echo "outage of 10 s, $h hosts, $count loans: exits $6, $1 delivered in $2 s, $retried printed again, $dup loans delivered other than once"
fi
