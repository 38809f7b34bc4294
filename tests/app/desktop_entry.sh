#!/usr/bin/env bash
# The desktop entry that starts the clerk's window: a valid entry, installed
# with its icon by cmake --install, starting a command the application knows.
#   desktop_entry.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
entry=$source_dir/app/tavro.desktop

desktop-file-validate "$entry"

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build_dir" --prefix "$prefix" --component desktop > /dev/null
for f in share/applications/tavro.desktop share/icons/hicolor/scalable/apps/tavro.svg; do
  if [ ! -s "$prefix/$f" ]; then
    echo "cmake --install did not put $f in the prefix" >&2
    exit 1
  fi
done
cmp "$entry" "$prefix/share/applications/tavro.desktop"

# The command the entry runs is one the application takes.
exec_line=$(sed -n 's/^Exec=//p' "$entry")
read -r program command rest <<< "$exec_line"
if [ "$program" != tavro ] || [ -n "${rest:-}" ]; then
  echo "the entry runs '$exec_line', not 'tavro COMMAND'" >&2
  exit 1
fi
"$build_dir/bin/tavro" "$command" --help > /dev/null
echo "desktop entry: valid, installed, runs tavro $command"
