#!/usr/bin/env bash
# Builds the demo host and runs it headless; it writes a PNG of its form.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target velt_demo
./build/examples/velt_demo --out out/demo.png
