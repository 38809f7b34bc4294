#!/usr/bin/env bash
# A private PostgreSQL 15 server for the tests: its own data folder and unix
# socket folder under a temporary folder, no TCP port, trust authentication.
#
#   export TAVRO_PG_URI="$(tests/support/pg_server.sh start)"   # prints the URI
#   . tests/support/pg_server.sh start                           # or exports it
#   tests/support/pg_server.sh stop [FOLDER]                     # stops and removes
#
# As root the server runs as the user postgres (or a dedicated unprivileged
# user when there is none), since PostgreSQL refuses to run as root.
# stop finds the folder from its argument, TAVRO_PG_DIR or TAVRO_PG_URI.

pg_server_main() {
  local pgbin="${PG_BIN:-/usr/lib/postgresql/15/bin}"
  local cmd="${1:-start}"
  if [ ! -x "$pgbin/pg_ctl" ]; then
    echo "pg_server: no PostgreSQL 15 server in $pgbin: install the package postgresql (scripts/setup.sh)" >&2
    return 1
  fi

  local runas=()
  local owner
  owner="$(id -un)"
  if [ "$(id -u)" -eq 0 ]; then
    owner=postgres
    if ! id -u "$owner" >/dev/null 2>&1; then
      owner=tavro-pg
      id -u "$owner" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$owner" >&2 || return 1
    fi
    runas=(runuser -u "$owner" --)
  fi

  case "$cmd" in
    start)
      local base
      base="$(mktemp -d /tmp/tavro-pg.XXXXXX)" || return 1
      chmod 755 "$base"
      mkdir -p "$base/data" "$base/sock"
      chmod 700 "$base/data"
      chmod 755 "$base/sock"
      if [ ${#runas[@]} -gt 0 ]; then chown "$owner" "$base" "$base/data" "$base/sock"; fi
      if ! "${runas[@]}" "$pgbin/initdb" -D "$base/data" -U "$owner" --auth=trust -E UTF8 \
            --no-locale >"$base/initdb.log" 2>&1; then
        echo "pg_server: initdb failed, see $base/initdb.log:" >&2
        tail -5 "$base/initdb.log" >&2
        return 1
      fi
      if ! "${runas[@]}" "$pgbin/pg_ctl" -D "$base/data" -l "$base/server.log" -w -t 60 \
            -o "-c listen_addresses='' -k $base/sock -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=200" \
            start >&2; then
        echo "pg_server: the server did not start, see $base/server.log:" >&2
        tail -5 "$base/server.log" >&2
        return 1
      fi
      if ! "${runas[@]}" "$pgbin/psql" -h "$base/sock" -U "$owner" -d postgres -q -v ON_ERROR_STOP=1 \
            -c "CREATE DATABASE tavro_test" >&2; then
        echo "pg_server: cannot create the database tavro_test" >&2
        return 1
      fi
      TAVRO_PG_DIR="$base"
      TAVRO_PG_URI="postgresql://${owner}@/tavro_test?host=${base}/sock"
      export TAVRO_PG_DIR TAVRO_PG_URI
      echo "$TAVRO_PG_URI"
      ;;
    stop)
      local base="${2:-${TAVRO_PG_DIR:-}}"
      if [ -z "$base" ] && [ -n "${TAVRO_PG_URI:-}" ]; then
        base="$(dirname "${TAVRO_PG_URI##*host=}")"
      fi
      case "$base" in
        /tmp/tavro-pg.*) ;;
        *) echo "pg_server: stop needs the server's folder (/tmp/tavro-pg.*), got '$base'" >&2; return 1 ;;
      esac
      if [ -d "$base/data" ]; then
        "${runas[@]}" "$pgbin/pg_ctl" -D "$base/data" -m fast -w stop >&2 || true
      fi
      rm -rf "$base"
      ;;
    *)
      echo "usage: pg_server.sh start | stop [FOLDER]" >&2
      return 2
      ;;
  esac
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -uo pipefail
  pg_server_main "$@"
  exit $?
else
  pg_server_main "$@"
fi
