#!/usr/bin/env bash
# Builds the demo host and runs it headless; it writes a PNG of its form and
# prints its sheet to out/demo.pdf, whose pages are checked with pdfinfo.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target velt_demo
rm -f out/demo.pdf
./build/examples/velt_demo --out out/demo.png
if command -v pdfinfo >/dev/null; then
  pages=$(pdfinfo out/demo.pdf | awk '/^Pages:/ {print $2}')
  if [ "${pages:-0}" -lt 1 ]; then
    echo "demo.sh: out/demo.pdf has no pages" >&2
    exit 1
  fi
  echo "demo.sh: out/demo.pdf has $pages pages"
fi
