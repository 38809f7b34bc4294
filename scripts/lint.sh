#!/usr/bin/env bash
# Checks the sources against the project's .clang-format and .clang-tidy.
#   scripts/lint.sh BUILD_DIR     BUILD_DIR holds compile_commands.json (default: build)
#   scripts/lint.sh --fix         reformats the tree in place instead of checking it
# Exits 1 when a file is misformatted or clang-tidy reports anything.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files '*.cpp' '*.h')

if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
build=${1:-build}
status=0

misformatted=()
for f in "${sources[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || misformatted+=("$f")
done
if [ ${#misformatted[@]} -gt 0 ]; then
  echo "lint: these files do not follow .clang-format (scripts/lint.sh --fix reformats them):" >&2
  printf '  %s\n' "${misformatted[@]}" >&2
  status=1
else
  echo "lint: ${#sources[@]} files formatted"
fi

if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint: no $build/compile_commands.json; configure a build first (cmake --preset release)" >&2
  exit 1
fi
# The project's own translation units; the generated moc files are Qt's.
mapfile -t units < <(git ls-files '*.cpp')
tidy_status=0
out=$(run-clang-tidy -p "$build" -quiet -j "$(nproc)" "${units[@]/#/$PWD/}" 2>&1 | sed 's/\x1b\[[0-9;]*m//g') || tidy_status=$?
if [ "$tidy_status" -ne 0 ]; then
  echo "$out" | grep -E 'warning:|error:' >&2 || echo "$out" >&2
  echo "lint: clang-tidy reported the findings above" >&2
  status=1
elif echo "$out" | grep -qE '^[^ ]+:[0-9]+:[0-9]+: (warning|error):'; then
  echo "$out" | grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' >&2
  echo "lint: clang-tidy reported the findings above" >&2
  status=1
else
  echo "lint: clang-tidy found nothing in ${#units[@]} files"
fi
exit $status
