#!/bin/bash
# One long fuzzing run of a target, for the executions it reaches: the fuzz tree's targets built a
# second time in build-fuzz-long, by default without the sanitizers, which cost most of the time of
# each execution (the CI's short runs keep them). The corpus grows in build-fuzz-long/<target>.
# Usage: scripts/fuzz-long.sh [TARGET] [EXECUTIONS] [SANITIZERS]
#        (defaults: fuzz_bmp, 10000000, none; SANITIZERS=address,undefined for a checked run)
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-fuzz_bmp}
runs=${2:-10000000}
sanitizers=${3:-}
scripts/deps.sh test

cmake --preset fuzz -B build-fuzz-long -DPARVELA_FUZZ_SANITIZERS="$sanitizers" >/dev/null
cmake --build build-fuzz-long --target "$target" make_fuzz_seeds -j"$(nproc)"
case $target in
  fuzz_bmp) seeds=build-fuzz-long/bin/make_fuzz_seeds ;;
  *) seeds=fuzz/corpus/${target#fuzz_} ;;
esac
sh fuzz/run_fuzz.sh "build-fuzz-long/bin/$target" "build-fuzz-long/$target" "$seeds" \
  -max_total_time=0 -runs="$runs" 2>&1 | grep -E '^#[0-9]+[[:space:]]+(DONE|INITED)|^stat::|ERROR|SUMMARY'
