#!/bin/sh
# Runs a libFuzzer target for FUZZ_SECONDS (default 60) with leak detection on, from a seed corpus:
# a folder kept in the repository, or one a seed maker writes.
# Usage: run_fuzz.sh FUZZER WORK_FOLDER SEED_FOLDER|SEED_MAKER [LIBFUZZER_FLAG]...
# Flags given after the seeds (-runs=N, say) win over the defaults here.
set -eu
fuzzer=$1
work=$2
seeds=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work/corpus" "$work/artifacts" "$work/tmp"
if [ ! -d "$seeds" ]; then
  rm -rf "$work/seeds"
  mkdir -p "$work/seeds"
  "$seeds" "$work/seeds"
  seeds=$work/seeds
fi
# The caller may have turned leak reports off for the Qt program's tests; the fuzz targets keep them on,
# with only what lsan.supp names left out. Later options win, so these are appended.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1"
LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$here/lsan.supp:print_suppressions=1"
# Files a target writes go under the work folder, also when a crash leaves them behind.
TMPDIR=$work/tmp
export ASAN_OPTIONS LSAN_OPTIONS TMPDIR
# Inputs found in earlier runs stay in corpus/ and are replayed first; crashes land in artifacts/.
exec "$fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
  -detect_leaks=1 -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$seeds"
