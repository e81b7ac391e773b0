#!/usr/bin/env bash
# Builds the calculator and evaluates a few expressions with it.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target velt_calc
if [ $# -gt 0 ]; then
  ./build/examples/velt_calc "$@"
else
  ./build/examples/velt_calc "1+2*3" "SUM(1,2,3)/4" "2^10-1" "FACT(25)" "LCM(4,6)" "ROUND(2.5)"
fi
