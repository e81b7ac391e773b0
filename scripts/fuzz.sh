#!/usr/bin/env bash
# Builds one libFuzzer driver with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, coverage over the library) into build-fuzz and
# runs it for a short fixed time from its seed files (fuzz/corpus/<name> or
# fuzz/<name>_seeds, where present).
# Usage: scripts/fuzz.sh <driver, e.g. rtf_fuzz> [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
seconds=${2:-5}
base=${name%_fuzz}
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is missing (scripts/setup.sh installs it)" >&2
  exit 1
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DVELT_BUILD_FUZZ=ON -DVELT_BUILD_TESTS=OFF \
  -DVELT_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build build-fuzz --target "fuzz_$name"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for seeds in "fuzz/corpus/$base" "fuzz/${base}_seeds"; do
  [ -d "$seeds" ] && cp -r "$seeds/." "$corpus/"
done
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"./build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus"
