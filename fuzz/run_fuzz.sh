#!/bin/sh
# Runs a libFuzzer target for FUZZ_SECONDS (default 60) from a seed corpus made in code.
# Usage: run_fuzz.sh FUZZER SEED_MAKER WORK_FOLDER
set -eu
fuzzer=$1
seeder=$2
work=$3
rm -rf "$work/seeds"
mkdir -p "$work/seeds" "$work/corpus" "$work/artifacts"
"$seeder" "$work/seeds"
# Inputs found in earlier runs stay in corpus/ and are replayed first; crashes land in artifacts/.
exec "$fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$work/seeds"
