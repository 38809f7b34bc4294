#!/usr/bin/env bash
# Sets everything up and runs the whole test suite: the release build, then
# the same suite again under address and undefined-behaviour sanitizers.
# A private PostgreSQL server (and a private CUPS server where the tests use
# one) is started for the run and stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

servers_dir=$(mktemp -d /tmp/tavro-servers.XXXXXX)
chmod 755 "$servers_dir"
cleanup() {
  [ -n "${TAVRO_PG_URI:-}" ] && bash tests/support/pg_server.sh stop >/dev/null 2>&1 || true
  [ -f tests/support/cups_server.sh ] && [ -n "${TAVRO_CUPS_DIR:-}" ] && \
    bash tests/support/cups_server.sh stop "$TAVRO_CUPS_DIR" >/dev/null 2>&1 || true
  rm -rf "$servers_dir"
}
trap cleanup EXIT

# The PostgreSQL server: its start prints the URI of its database.
TAVRO_PG_URI=$(bash tests/support/pg_server.sh start)
export TAVRO_PG_URI
echo "test: PostgreSQL at $TAVRO_PG_URI"

if [ -f tests/support/cups_server.sh ]; then
  if cups_env=$(bash tests/support/cups_server.sh start "$servers_dir/cups"); then
    eval "$cups_env"
    export CUPS_SERVER TAVRO_CUPS_DIR TAVRO_CUPS_PRINTER TAVRO_CUPS_OUT
    echo "test: CUPS at $CUPS_SERVER"
  else
    echo "test: no private CUPS server; the printer tests will say they are skipped"
  fi
fi

status=0
for preset in release asan; do
  echo "test: === $preset ==="
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  # The sources as .clang-format lays them out, and nothing for clang-tidy's
  # checks (.clang-tidy), on the release build's compile commands (after the
  # build, which makes the generated files the sources include).
  if [ "$preset" = release ] && ! bash scripts/lint.sh build; then
    status=1
  fi
  if ! ctest --preset "$preset" -j "$jobs" --timeout 600; then
    status=1
  fi
done
exit $status
