# Sourced by test.sh --sanitize and fuzz.sh: the one tree built with
# AddressSanitizer and UndefinedBehaviorSanitizer. With clang its libraries
# also carry the fuzzers' coverage, so the sanitizer tests and the fuzz
# drivers link the same objects and the libraries compile once for both.
# Without clang the tests still build with gcc (the fuzz drivers need clang).
san_dir=build-sanitize
# The static libraries alone: the shared library and its tests run in the
# normal build. Twice the tests per process: an instrumented process costs
# half a second of CPU to start and end.
san_args=(-DVELT_LINE_TABLES_ONLY=ON -DVELT_TEST_SHARDS=ON -DVELT_UNITY_BUILD=ON
  -DVELT_SANITIZE=ON -DVELT_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DVELT_BUILD_SHARED=OFF
  -DVELT_TESTS_PER_SHARD=24)
san_cc=gcc
san_cxx=g++
san_fuzz=

# True when clang links an instrumented fuzz driver. Debian's clang only
# recommends its sanitizer and libFuzzer runtimes (libclang-rt-dev): without
# them clang compiles but links no test program of this tree, and gcc, with
# its own runtimes, builds the tests instead.
san_clang_links() {
  command -v clang >/dev/null && command -v clang++ >/dev/null || return 1
  local dir rc
  dir=$(mktemp -d) || return 1
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$dir/driver.cpp"
  clang++ -fsanitize=fuzzer,address,undefined "$dir/driver.cpp" -o "$dir/driver" >/dev/null 2>&1
  rc=$?
  rm -rf "$dir"
  return $rc
}

if san_clang_links; then
  san_cc=clang
  san_cxx=clang++
  san_fuzz=1
  san_args+=(-DVELT_BUILD_FUZZ=ON)
fi

# Configures the tree when it is new or its settings changed; a tree made by
# another compiler starts again, as CMake cannot change a tree's compiler.
san_configure() {
  local stamp="$san_dir/sanitize-settings" want="$san_cxx ${san_args[*]}"
  if [ -f "$san_dir/build.ninja" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$want" ]; then
    return
  fi
  if [ -f "$san_dir/CMakeCache.txt" ] && [ "$(cat "$stamp" 2>/dev/null)" != "$want" ]; then
    rm -rf "$san_dir/CMakeCache.txt" "$san_dir/CMakeFiles"
  fi
  CC=$san_cc CXX=$san_cxx cmake -S . -B "$san_dir" -G Ninja "${san_args[@]}" >/dev/null
  printf '%s' "$want" >"$stamp"
}
