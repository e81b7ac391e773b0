#!/usr/bin/env bash
# Builds one libFuzzer driver with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, coverage over the library) in the sanitizer tree
# (scripts/sanitize-tree.sh) and runs it from its seed files
# (fuzz/corpus/<name> or fuzz/<name>_seeds, where present). CI gives a short
# time; a local run takes ten minutes by default and inputs as large as its
# largest seed (at least 64 KB), so that compound files with big streams and
# long charts are reached.
# Usage: scripts/fuzz.sh <driver, e.g. rtf_fuzz> [seconds] [max input bytes]
# Known leaks inside libraries we use are listed, each with its reason, in
# fuzz/lsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."
name=$1
seconds=${2:-600}
max_len=${3:-}
base=${name%_fuzz}
# The drivers build in the sanitizer tree, over the libraries its tests use.
source scripts/sanitize-tree.sh
if [ -z "$san_fuzz" ]; then
  echo "fuzz.sh: clang++ with its sanitizer and libFuzzer runtimes is missing (scripts/setup.sh installs clang and libclang-rt-dev)" >&2
  exit 1
fi
san_configure
cmake --build "$san_dir" --target "fuzz_$name"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
for seeds in "fuzz/corpus/$base" "fuzz/${base}_seeds"; do
  [ -d "$seeds" ] && cp -r "$seeds/." "$corpus/"
done
if [ -z "$max_len" ]; then
  # Short runs keep small inputs; longer ones take the seeds' sizes.
  max_len=4096
  if [ "$seconds" -gt 30 ]; then
    max_len=65536
    largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
    [ -n "$largest" ] && [ "$largest" -gt "$max_len" ] && max_len=$largest
  fi
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/fuzz/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"./$san_dir/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus"
