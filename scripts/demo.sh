#!/usr/bin/env bash
# Sets everything up, builds, creates the demo database and prints the
# statement of a demo loan into out/demo-statement.pdf, then shows its text.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

mkdir -p out
rm -f out/demo.db
export QT_QPA_PLATFORM=offscreen
build/bin/tavro init --db out/demo.db --demo
build/bin/tavro statement --db out/demo.db --employee 1020304050 --loan 1001 \
  --destination Disco --file out/demo-statement.pdf --preview print
echo "demo: statement written to out/demo-statement.pdf"
pdftotext -layout out/demo-statement.pdf - | sed -n '1,80p'
