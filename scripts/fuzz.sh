#!/usr/bin/env bash
# Builds one libFuzzer driver with clang and runs it briefly on its corpus:
#   bash scripts/fuzz.sh rtf_fuzz 5
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
seconds=${2:-5}
if ! command -v clang++ >/dev/null; then
  echo "fuzz: clang++ is not installed, $name skipped"
  exit 0
fi
cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELT_BUILD_FUZZ=ON -DVELT_BUILD_TESTS=OFF -DVELT_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "fuzz_$name"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
[ -d "fuzz/corpus/${name%_fuzz}" ] && cp -r "fuzz/corpus/${name%_fuzz}/." "$corpus/"
"./build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=4096 "$corpus"
