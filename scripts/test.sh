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

# The private folder, home and print server, stopped and removed at the end.
# shellcheck source=scripts/test-env.sh
. scripts/test-env.sh test
# A leak fails the test that leaks; tests/lsan.supp names what libraries outside the project keep for
# the life of the process. The fuzz targets use their own list (fuzz/run_fuzz.sh).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0

status=0
ctest --preset test -j"$jobs" || status=1
ctest --preset sane -j"$jobs" || status=1
FUZZ_SECONDS=${FUZZ_SECONDS:-60} ctest --preset fuzz || status=1
exit $status
