#!/usr/bin/env bash
# Builds everything and runs all tests. --sanitize builds with AddressSanitizer
# and UndefinedBehaviorSanitizer into a separate folder.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
# Line tables are all the stack traces of failures need, and full debug
# information costs a third of the build. Each test program runs its tests in
# a few processes (shards) rather than one process per test: starting a
# program costs more than most of its tests, several times more under the
# sanitizers. Sources compile in batches (a unity build): most of a file's
# compile time is parsing the headers it shares with its neighbours.
if [ "${1:-}" = "--sanitize" ]; then
  source scripts/sanitize-tree.sh
  dir=$san_dir
  san_configure
else
  cmake -S . -B "$dir" -G Ninja -DVELT_LINE_TABLES_ONLY=ON -DVELT_TEST_SHARDS=ON -DVELT_UNITY_BUILD=ON >/dev/null
fi
cmake --build "$dir"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The leak check at each process's end matches fontconfig's process-wide
# blocks against the suppressions; symbolizing their stacks for that reads
# the debug information of every loaded module, about half a second of CPU
# a process. Suppressions by module need no symbols, and a leak or error
# still fails the test: the run goes without symbols, and the tests that
# failed run again with them, for stack traces with names and lines.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=0
if ! ctest --test-dir "$dir" --output-on-failure -j"$(nproc)"; then
  if [ -s "$dir/Testing/Temporary/LastTestsFailed.log" ]; then
    echo "Running the failed tests again with symbolized stack traces:" >&2
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --test-dir "$dir" --rerun-failed --output-on-failure \
      -j"$(nproc)" || true
  fi
  exit 1
fi
