#!/bin/bash
# Installs what is missing, builds Parvela with warnings as errors and the address and
# undefined-behaviour sanitizers, starts the private services the tests use and runs every test.
# Usage: scripts/test.sh            (FUZZ_SECONDS=N sets how long each fuzz target runs; default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
scripts/deps.sh test

jobs=$(nproc)
# The three trees are named in CMakePresets.json; "cmake --preset test" and so on build any one alone.
cmake --preset test
cmake --build --preset test -j"$jobs"
# Tests that drive SANE run without sanitizers: see sane_test in tests/support/CMakeLists.txt.
cmake --preset sane
cmake --build --preset sane -j"$jobs"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"

# Everything the tests write or start lives in one temporary folder, removed at the end.
work=$(mktemp -d /tmp/parvela-test.XXXXXX)
chmod 0755 "$work"
services_pid_dir=$work/pids
mkdir -p "$services_pid_dir"
stop_services() {
  for f in "$services_pid_dir"/*.pid; do
    [ -e "$f" ] || continue
    kill "$(cat "$f")" 2>/dev/null || true
  done
  for f in "$services_pid_dir"/*.pid; do
    [ -e "$f" ] || continue
    p=$(cat "$f")
    for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop_services EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME" && mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
unset PRINTER LPDEST DISPLAY WAYLAND_DISPLAY
export PARVELA_TEST_WORK=$work

# The private print server the printing tests read back from (scripts/print-env.sh); the EXIT trap
# stops it with the other services.
scripts/print-env.sh start "$work/cupsd"
cp "$work/cupsd/cupsd.pid" "$services_pid_dir/cupsd.pid"
# shellcheck source=/dev/null
. "$work/cupsd/env.sh"
# A leak fails the test that leaks; tests/lsan.supp names what libraries outside the project keep for
# the life of the process. The fuzz targets use their own list (fuzz/run_fuzz.sh).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0

status=0
ctest --preset test -j"$jobs" || status=1
ctest --preset sane -j"$jobs" || status=1
FUZZ_SECONDS=${FUZZ_SECONDS:-60} ctest --preset fuzz || status=1
exit $status
