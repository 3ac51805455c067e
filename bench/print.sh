#!/bin/bash
# Times F5 against the save path with bench_print_path, on a private print server started for the run
# (as root, like the tests). Usage: bench/print.sh [BUILD_FOLDER] [RUNS]   (a Release build with
# PARVELA_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-9}
work=$(mktemp -d /tmp/parvela-print-bench.XXXXXX)
chmod 0755 "$work"
trap 'scripts/print-env.sh stop "$work/cupsd"; rm -rf "$work"' EXIT
scripts/print-env.sh start "$work/cupsd" >/dev/null
# shellcheck source=/dev/null
. "$work/cupsd/env.sh"
"$build/bin/bench_print_path" "$work/cupsd/out/FileA4.pdf" "$runs"
