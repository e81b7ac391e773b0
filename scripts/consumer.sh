#!/usr/bin/env bash
# Installs the normal build tree into a temporary prefix and builds the small
# consumer program against it twice, through CMake and through pkg-config;
# each writes a document, loads it into a grid and prints it to PDF.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
if [ ! -f "$build/src/libveltlib.so" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target veltlib
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
pcdir=$(dirname "$(find "$prefix" -name veltlib.pc | head -1)")
libdir=$(dirname "$pcdir")

# Through CMake: find_package(VeltLib) and VeltLib::veltlib.
cmake -S examples/consumer -B "$work/cmake" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cmake" >/dev/null
# Through pkg-config.
# shellcheck disable=SC2046
c++ -std=c++20 -o "$work/consumer-pc" examples/consumer/consumer.cpp \
  $(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs veltlib)

for consumer in "$work/cmake/velt_consumer" "$work/consumer-pc"; do
  rm -f "$work/sheet.vld" "$work/sheet.pdf"
  LD_LIBRARY_PATH="$libdir" "$consumer" write "$work/sheet.vld"
  LD_LIBRARY_PATH="$libdir" "$consumer" print "$work/sheet.vld" "$work/sheet.pdf"
  if [ ! -s "$work/sheet.pdf" ]; then
    echo "consumer.sh: $consumer printed no PDF" >&2
    exit 1
  fi
  if command -v pdftotext >/dev/null && ! pdftotext "$work/sheet.pdf" - | grep -q "A-100"; then
    echo "consumer.sh: the PDF of $consumer does not show the document" >&2
    exit 1
  fi
done
echo "consumer.sh: built and ran the consumer through CMake and pkg-config"
