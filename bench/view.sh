#!/bin/bash
# Times showing, turning and writing back A4 scans at 150 to 1200 dpi with bench_view, on a screen of
# device pixel ratio 1 and then 2, then measures the peak memory of a scan and a save at 300 and 600 dpi
# in each mode with the SANE test scanner, one process each.
# Usage: bench/view.sh [BUILD_FOLDER] [RUNS]   (a Release build with PARVELA_BENCH=ON)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-7}
work=$(mktemp -d /tmp/parvela-view-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
scripts/sane-config.sh --only-test "$work/sane" >/dev/null
export SANE_CONFIG_DIR="$work/sane:"
for ratio in 1 2; do
  "$build/bin/bench_view" --ratio "$ratio" "$runs"
done
for dpi in 300 600; do
  for kind in lineart grey colour; do
    "$build/bin/bench_view" --memory "$kind" "$dpi"
  done
done
