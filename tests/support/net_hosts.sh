# Hosts in network namespaces of their own and one PostgreSQL 15 server in
# another, joined by a bridge in a namespace of its own: the payroll office's
# machines on one network, for the many-host test and benchmark. The hosts
# reach the server over TCP with a SCRAM password (PGPASSWORD, never on a
# command line). Sourced, as root:
#
#   . tests/support/net_hosts.sh
#   net_hosts_begin TAG COUNT SUBNET   # e.g. tv 3 198.18.77: namespaces, bridge
#   net_server_init                    # initdb, start, role tavro, database payroll
#   net_on_host K COMMAND ...          # runs in host K's namespace (1..COUNT)
#   net_psql -d payroll -c ...         # psql as the server's owner, on its socket
#   net_server_stop / net_server_start # an outage
#   net_track_pid PID                  # a process killed when the run ends
#
# After net_hosts_begin: $net_base (the run's private folder), $net_server
# (the server's address), $net_owner (the user the server runs as); after
# net_server_init: $net_uri and PGPASSWORD. NET_PG_OPTS adds server options,
# NET_SERVER_CORES pins the server to cores (taskset).
#
# Everything a run makes goes when it ends, however it ends: on exit (also
# after a failure) and on INT, TERM and HUP (ended then as the signal asks,
# 128 + its number), ignoring further signals while it cleans up. A run that
# was killed outright (SIGKILL, a test runner's timeout) cannot clean up: the
# next run does, before it makes anything. Each run writes its PID and every
# namespace before it makes it into its folder (/tmp/tavro-hosts.*), and a
# folder whose run is gone is cleared: its server stopped, its namespaces
# deleted, the folder removed.

NET_PG_BIN=${PG_BIN:-/usr/lib/postgresql/15/bin}
net_base=""
net_pids=()
net_hosts=()
net_db=""
net_cleaning=false

# The user the server runs as: PostgreSQL refuses root.
net_owner=postgres
id -u "$net_owner" >/dev/null 2>&1 || net_owner=tavro-pg

# Whether any of the processes is still there.
net_alive() {
  local p
  for p in "$@"; do kill -0 "$p" 2>/dev/null && return 0; done
  return 1
}

# Clears what a run left in its folder $1: the programs it started that
# name the folder (shards, psql), its server, its namespaces, the folder.
net_clear_folder() {
  local dir=$1 ns left end server=""
  [ -f "$dir/data/postmaster.pid" ] && server=$(head -n 1 "$dir/data/postmaster.pid")
  left=$(pgrep -f -- "$dir/" | grep -vx -e "$$" -e "${server:-none}")
  if [ -n "$left" ]; then
    kill -TERM $left 2>/dev/null
    end=$((SECONDS + 30))
    while [ $SECONDS -lt $end ] && net_alive $left; do sleep 0.1; done
    kill -KILL $left 2>/dev/null
  fi
  if [ -f "$dir/data/postmaster.pid" ]; then
    runuser -u "$net_owner" -- "$NET_PG_BIN/pg_ctl" -D "$dir/data" -m immediate -w -t 30 stop >/dev/null 2>&1
  fi
  if [ -f "$dir/namespaces" ]; then
    while read -r ns; do
      [ -n "$ns" ] && ip netns del "$ns" 2>/dev/null
    done <"$dir/namespaces"
  fi
  rm -rf "$dir"
}

# The folders of earlier runs that were killed outright.
net_sweep() {
  local dir pid
  for dir in /tmp/tavro-hosts.*; do
    [ -d "$dir" ] && [ -f "$dir/run.pid" ] || continue
    pid=$(cat "$dir/run.pid" 2>/dev/null)
    # A run still alive keeps its folder (the PID must also still be a shell
    # of ours: a PID used again by another program does not count).
    if [ -n "$pid" ] && [ -d "/proc/$pid" ] && tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q "many_hosts"; then
      continue
    fi
    echo "net_hosts: clearing what an earlier run left in $dir (its run, PID ${pid:-?}, is gone)" >&2
    net_clear_folder "$dir"
  done
}

# The process $1 and every process under it, children first.
net_tree() {
  local child
  for child in $(pgrep -P "$1" 2>/dev/null); do net_tree "$child"; done
  echo "$1"
}

net_cleanup() {
  $net_cleaning && return
  net_cleaning=true
  trap '' INT TERM HUP
  # The tracked processes and what they started (timeout and the programs
  # under it go in process groups of their own): asked to end, which lets a
  # batch end its workers, then killed if still there after a bound.
  local p tree=() end
  for p in "${net_pids[@]}"; do tree+=($(net_tree "$p")); done
  if [ ${#tree[@]} -gt 0 ]; then
    kill -TERM "${tree[@]}" 2>/dev/null
    end=$((SECONDS + 30))
    while [ $SECONDS -lt $end ] && net_alive "${tree[@]}"; do sleep 0.1; done
    kill -KILL "${tree[@]}" 2>/dev/null
    for p in "${net_pids[@]}"; do wait "$p" 2>/dev/null; done
  fi
  [ -n "$net_base" ] && net_clear_folder "$net_base"
}

# Ends the run as signal $1 (number $2) asks, once everything is cleared.
net_signal() {
  net_cleanup
  trap - EXIT
  exit $((128 + $2))
}

net_fail() {
  echo "FAULT: $*"
  exit 1
}

net_track_pid() { net_pids+=("$@"); }

# net_hosts_begin TAG COUNT SUBNET: the folder, the bridge, the server's
# namespace (SUBNET.1) and COUNT hosts' (SUBNET.2 on).
net_hosts_begin() {
  local tag=$1 count=$2 subnet=$3 id=$$ i ns
  trap net_cleanup EXIT
  trap 'net_signal INT 2' INT
  trap 'net_signal TERM 15' TERM
  trap 'net_signal HUP 1' HUP
  id -u "$net_owner" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$net_owner" ||
    net_fail "cannot make the user $net_owner for the server"
  net_sweep
  net_base=$(mktemp -d /tmp/tavro-hosts.XXXXXX) || net_fail "cannot make a temporary folder"
  chmod 755 "$net_base"
  echo $$ >"$net_base/run.pid"
  local sw=${tag}sw$id
  net_db=${tag}db$id
  net_hosts=()
  for ((i = 1; i <= count; i++)); do net_hosts+=("${tag}h$i-$id"); done
  echo "$sw" >>"$net_base/namespaces"
  ip netns add "$sw" || net_fail "cannot make a network namespace"
  ip -n "$sw" link add br0 type bridge || net_fail "cannot make a bridge"
  ip -n "$sw" link set br0 up
  ip -n "$sw" link set lo up
  i=0
  for ns in "$net_db" "${net_hosts[@]}"; do
    i=$((i + 1))
    echo "$ns" >>"$net_base/namespaces"
    ip netns add "$ns" || net_fail "cannot make the namespace $ns"
    ip link add "$tag${id}a$i" type veth peer name "$tag${id}b$i" || net_fail "cannot make a veth pair"
    ip link set "$tag${id}a$i" netns "$sw"
    ip link set "$tag${id}b$i" netns "$ns"
    ip -n "$sw" link set "$tag${id}a$i" master br0 up
    ip -n "$ns" addr add "$subnet.$i/24" dev "$tag${id}b$i"
    ip -n "$ns" link set "$tag${id}b$i" up
    ip -n "$ns" link set lo up
  done
  net_server=$subnet.1
  net_subnet=$subnet
}

net_on_host() {
  local k=$1
  shift
  ip netns exec "${net_hosts[$((k - 1))]}" "$@"
}

net_psql() {
  ip netns exec "$net_db" runuser -u "$net_owner" -- "$NET_PG_BIN/psql" -h "$net_base/sock" -U "$net_owner" \
    -X -q -A -t -v ON_ERROR_STOP=1 "$@"
}

net_server_start() {
  local pin=()
  [ -n "${NET_SERVER_CORES:-}" ] && pin=(taskset -c "$NET_SERVER_CORES")
  ip netns exec "$net_db" "${pin[@]}" runuser -u "$net_owner" -- "$NET_PG_BIN/pg_ctl" -D "$net_base/data" \
    -l "$net_base/log/server.log" -w -t 60 \
    -o "-c listen_addresses=$net_server -k $net_base/sock -c max_connections=100 ${NET_PG_OPTS:-}" start >/dev/null 2>&1
}

net_server_stop() {
  ip netns exec "$net_db" runuser -u "$net_owner" -- "$NET_PG_BIN/pg_ctl" -D "$net_base/data" -m fast -w stop >/dev/null 2>&1
}

# The server: SCRAM logins over TCP from the hosts' network, the role tavro
# with a password of this run, the database payroll.
net_server_init() {
  [ -x "$NET_PG_BIN/postgres" ] || net_fail "no PostgreSQL 15 server in $NET_PG_BIN: install postgresql (scripts/setup.sh)"
  mkdir -p "$net_base/data" "$net_base/sock" "$net_base/log"
  chmod 700 "$net_base/data"
  chown "$net_owner" "$net_base/data" "$net_base/sock" "$net_base/log"
  local password
  password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
  (umask 077 && printf '%s\n' "$password" >"$net_base/pw")
  chown "$net_owner" "$net_base/pw"
  runuser -u "$net_owner" -- "$NET_PG_BIN/initdb" -D "$net_base/data" -U "$net_owner" --auth-local=trust \
    --auth-host=scram-sha-256 --pwfile="$net_base/pw" -E UTF8 --no-locale >"$net_base/initdb.log" 2>&1 ||
    net_fail "initdb failed: $(tail -n 3 "$net_base/initdb.log")"
  echo "host all all $net_subnet.0/24 scram-sha-256" >>"$net_base/data/pg_hba.conf"
  net_server_start || net_fail "the server did not start: $(tail -n 3 "$net_base/log/server.log")"
  net_psql -d postgres -c "CREATE ROLE tavro LOGIN PASSWORD '$password'" -c "CREATE DATABASE payroll OWNER tavro" >/dev/null ||
    net_fail "cannot make the role and the database"
  export PGPASSWORD=$password
  net_uri="postgresql://tavro@$net_server:5432/payroll"
}
