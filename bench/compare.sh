#!/bin/bash
# Measures fitpage against the floor program on the nine standard A4 scans, the two side by side in one
# hyperfine run per scan, and prints the medians and their ratio. The target is a ratio of at most 1.5.
# Usage: bench/compare.sh [BUILD_FOLDER] [RUNS]      (a Release build with PARVELA_BENCH=ON)
set -euo pipefail
build=${1:-build}
runs=${2:-40}
bin=$build/bin
work=$(mktemp -d /tmp/parvela-compare.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$bin/make_scans" "$work" >/dev/null
printf '%-22s %12s %12s %7s\n' scan 'floor (ms)' 'fitpage (ms)' ratio
for scan in "$work"/a4-*.bmp; do
  name=$(basename "$scan" .bmp)
  hyperfine -N --warmup 5 --runs "$runs" --export-csv "$work/$name.csv" \
    -n floor "$bin/fitpage_floor $scan $work/floor.bmp" \
    -n fitpage "$bin/fitpage $scan $work/page.bmp" >/dev/null
  # The CSV's columns: command, mean, stddev, median, user, system, min, max (seconds).
  awk -F, -v name="$name" '
    $1 == "floor" { floor = $4 }
    $1 == "fitpage" { fit = $4 }
    END { printf "%-22s %12.1f %12.1f %7.2f\n", name, floor * 1000, fit * 1000, fit / floor }' "$work/$name.csv"
done
