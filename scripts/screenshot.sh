#!/bin/bash
# Takes the screenshot that the AppStream metainfo names, packaging/screenshots/main-window.png:
# the program of the "sane" tree scans a page from SANE's virtual scanner on Qt's offscreen
# platform, pressed by the tests' keyboard driver. Publish the file at the metainfo's address.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
cmake --preset sane >/dev/null
cmake --build --preset sane --target parvela_installable parvela_program_driver -j"$(nproc)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The grid reads as a page at a glance, and keeps the picture small.
scripts/sane-config.sh --only-test --set 'test-picture "Grid"' "$work/sane"
mkdir -p "$work/home" packaging/screenshots
# No print server: the printer box shows the built-in PDF printer, the same on every machine.
env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  SANE_CONFIG_DIR="$work/sane" CUPS_SERVER="$work/no-server.sock" \
  LD_PRELOAD="$PWD/build-sane/tests/packaging/libparvela_program_driver.so" \
  PARVELA_DRIVE="press F2;grab $PWD/packaging/screenshots/main-window.png;quit" \
  PARVELA_DRIVE_REPORT="$work/report" build-sane/bin/parvela
if [ -s "$work/report" ]; then
  cat "$work/report" >&2
  exit 1
fi
echo packaging/screenshots/main-window.png
