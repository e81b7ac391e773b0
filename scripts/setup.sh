#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a fresh Debian machine.
set -euo pipefail
SUDO=""
[ "$(id -u)" = 0 ] || SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build ccache pkg-config \
  libgtest-dev libgmock-dev libbenchmark-dev \
  libcairo2-dev libpango1.0-dev libfontconfig-dev libjpeg-dev zlib1g-dev libx11-dev \
  xvfb xauth fonts-dejavu-core fonts-wqy-microhei >/dev/null
# Outside readers and writers of rich text and PDF for the rich edit tests;
# clang for the fuzz drivers.
$SUDO apt-get install -y -qq --no-install-recommends pandoc poppler-utils clang >/dev/null
# GIF: clang with libFuzzer for the fuzz run; giflib, ImageMagick and PIL as peers of the tests and the benchmark.
$SUDO apt-get install -y -qq --no-install-recommends \
  clang libgif-dev giflib-tools imagemagick python3-pil >/dev/null

# OLE: libgsf for compound files; its gsf tool and python3-olefile read and write them in the tests.
$SUDO apt-get install -y -qq --no-install-recommends libgsf-1-dev libgsf-bin python3-olefile >/dev/null
# The X11 host shapes windows (balloon hints) with the shape extension.
$SUDO apt-get install -y -qq --no-install-recommends libxext-dev >/dev/null
# Grid documents: zlib-flate (qpdf) checks our zlib streams from outside in the tests.
$SUDO apt-get install -y -qq --no-install-recommends qpdf >/dev/null
# Printing: libcups for print queues; poppler, emf2svg, libwmf and libuemf read and write what the printer and metafiles make in the tests.
$SUDO apt-get install -y -qq --no-install-recommends libcups2-dev poppler-utils emf2svg libwmf-bin fonts-urw-base35 libuemf-dev >/dev/null
# Data-aware grids: SQLite 3 for the SQLite data set, its tests and benchmark.
$SUDO apt-get install -y -qq --no-install-recommends libsqlite3-dev sqlite3 >/dev/null
# Workbooks: libxlsxwriter writes, minizip and expat read .xlsx; openpyxl and LibreOffice check them in the tests.
$SUDO apt-get install -y -qq --no-install-recommends libxlsxwriter-dev libminizip-dev libexpat1-dev python3-openpyxl libreoffice-calc-nogui >/dev/null
# Workbooks: Pillow lets openpyxl read and write pictures in the workbook tests.
$SUDO apt-get install -y -qq --no-install-recommends python3-pil >/dev/null
