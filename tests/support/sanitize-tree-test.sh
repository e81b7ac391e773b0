#!/usr/bin/env bash
# Checks the compiler scripts/sanitize-tree.sh picks for the sanitizer tree: a
# clang that cannot link an instrumented program (its runtimes are not
# installed) leaves the tree to gcc, and fuzz.sh then stops with a clear
# error before it configures anything; a clang with its runtimes makes the
# tree and the fuzz drivers in it.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# Prints the compiler and arguments the script picks under the PATH given.
pick() {
  PATH="$1" bash -c 'set -euo pipefail; source "$0/scripts/sanitize-tree.sh"; echo "$san_cxx ${san_args[*]}"' "$root"
}

# A clang whose resource folder holds its headers but no runtimes.
if real=$(command -v clang++) && resources=$("$real" -print-resource-dir 2>/dev/null); then
  mkdir -p "$work/bin" "$work/resources"
  ln -s "$resources/include" "$work/resources/include"
  for tool in clang clang++; do
    printf '#!/bin/sh\nexec %s -resource-dir=%s "$@"\n' "$(command -v "$tool")" "$work/resources" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
  done
  got=$(pick "$work/bin:$PATH") || fail "the script failed beside a clang without runtimes"
  case "$got" in
    g++\ *) ;;
    *) fail "a clang without runtimes was picked for the sanitizer tree: $got" ;;
  esac
  grep -q VELT_BUILD_FUZZ <<<"$got" && fail "the fuzz drivers were asked of gcc: $got"

  # fuzz.sh in a copy of the scripts: it must refuse before it configures.
  mkdir -p "$work/clone/scripts"
  cp "$root/scripts/fuzz.sh" "$root/scripts/sanitize-tree.sh" "$work/clone/scripts/"
  if PATH="$work/bin:$PATH" bash "$work/clone/scripts/fuzz.sh" rtf_fuzz 1 >"$work/out" 2>&1; then
    fail "fuzz.sh succeeded without the fuzzer runtime"
  fi
  grep -q "libFuzzer runtimes is missing" "$work/out" || fail "fuzz.sh did not say what is missing: $(cat "$work/out")"
  [ -e "$work/clone/build-sanitize" ] && fail "fuzz.sh configured a tree it cannot build"

  # The installed clang: picked when it links a fuzz driver.
  printf 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }\n' >"$work/d.cpp"
  if clang++ -fsanitize=fuzzer,address,undefined "$work/d.cpp" -o "$work/d" >/dev/null 2>&1; then
    got=$(pick "$PATH") || fail "the script failed with clang installed"
    case "$got" in
      clang++\ *VELT_BUILD_FUZZ=ON*) ;;
      *) fail "a clang with its runtimes was not picked: $got" ;;
    esac
  fi
fi
echo "sanitize-tree-test.sh: the sanitizer tree's compiler is one that links its programs"
