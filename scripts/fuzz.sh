#!/usr/bin/env bash
# Builds the GIF fuzz driver with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, coverage over the library) into build-fuzz and
# runs it for a short fixed time from the seed files in fuzz/gif_seeds.
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-10}"
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELT_BUILD_FUZZ=ON -DVELT_BUILD_TESTS=OFF \
  -DVELT_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build build-fuzz --target fuzz_gif_fuzz -j4
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp fuzz/gif_seeds/*.gif "$corpus"/
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
./build-fuzz/fuzz/fuzz_gif_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus"
