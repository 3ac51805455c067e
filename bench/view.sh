#!/bin/bash
# Times showing and writing back the standard A4 scans with bench_view, then measures the peak memory of
# a scan and a save at 300 and 600 dpi in each mode with the SANE test scanner, one process each.
# Usage: bench/view.sh [BUILD_FOLDER] [RUNS]   (a Release build with PARVELA_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-7}
work=$(mktemp -d /tmp/parvela-view-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
scripts/sane-config.sh --only-test "$work/sane" >/dev/null
export SANE_CONFIG_DIR="$work/sane:"
"$build/bin/bench_view" "$runs"
for dpi in 300 600; do
  for kind in lineart grey colour; do
    "$build/bin/bench_view" --memory "$kind" "$dpi"
  done
done
