#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a fresh Debian machine,
# in one call to apt-get, so that the package lists are read and resolved once.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
packages=(
  # The build, the tests and the benchmarks.
  build-essential cmake ninja-build ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev libjpeg-dev zlib1g-dev libx11-dev
  xvfb xauth x11-utils fonts-dejavu-core fonts-wqy-microhei
  # Outside readers and writers of rich text and PDF for the rich edit tests;
  # clang with libFuzzer for the fuzz drivers and the sanitizer tree (its runtimes, libclang-rt-dev,
  # are only a recommendation of clang); lld links the test programs.
  pandoc poppler-utils clang libclang-rt-dev lld
  # GIF: giflib, ImageMagick and PIL as peers of the tests and the benchmark.
  libgif-dev giflib-tools imagemagick python3-pil
  # OLE: libgsf for compound files; its gsf tool and python3-olefile read and write them in the tests.
  libgsf-1-dev libgsf-bin python3-olefile
  # The X11 host shapes windows (balloon hints) with the shape extension.
  libxext-dev
  # Grid documents: zlib-flate (qpdf) checks our zlib streams from outside in the tests.
  qpdf
  # Printing: libcups for print queues; poppler, emf2svg, libwmf and libuemf read and write what the
  # printer and metafiles make in the tests.
  libcups2-dev emf2svg libwmf-bin fonts-urw-base35 libuemf-dev
  # Data-aware grids: SQLite 3 for the SQLite data set, its tests and benchmark.
  libsqlite3-dev sqlite3
  # Workbooks: libxlsxwriter writes, minizip and expat read .xlsx; openpyxl (with Pillow for pictures)
  # and LibreOffice check them in the tests.
  libxlsxwriter-dev libminizip-dev libexpat1-dev python3-openpyxl libreoffice-calc-nogui
)
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
