#!/bin/bash
# Writes a private SANE configuration folder that offers the "test" backend's virtual scanner,
# without touching /etc/sane.d. The tests write theirs with this script too (sane_test_config in
# tests/support/CMakeLists.txt), so the program and the tests scan from the same virtual scanner.
# Usage: scripts/sane-config.sh [OPTION]... DIR   then   export SANE_CONFIG_DIR="DIR:"
#   --only-test        enable none of the backends the system enables, only the test backend
#                      (and those named by --backend): tests must not wait on real hardware
#   --backend NAME     enable one more backend, such as one the tests build
#   --set 'KEY VALUE'  a line of the test backend's test.conf: replaces the line with that key, or
#                      is added when there is none
set -euo pipefail

usage() {
  sed -n 's/^# \{0,1\}//; 5,10p' "$0" >&2
  exit 2
}

only_test=false
backends=()
settings=()
while [ $# -gt 0 ]; do
  case $1 in
    --only-test) only_test=true ;;
    --backend) [ $# -ge 2 ] || usage; backends+=("$2"); shift ;;
    --set) [ $# -ge 2 ] || usage; settings+=("$2"); shift ;;
    --*) usage ;;
    *) break ;;
  esac
  shift
done
[ $# -eq 1 ] || usage
dir=$1
mkdir -p "$dir"

{
  if ! $only_test && [ -r /etc/sane.d/dll.conf ]; then
    grep -v -E '^[[:space:]]*test[[:space:]]*$' /etc/sane.d/dll.conf || true
  fi
  echo test
  for backend in "${backends[@]}"; do echo "$backend"; done
} > "$dir/dll.conf"

# Without its own configuration the test backend offers a tiny bed and a 1x1-pixel page; this one
# covers an A4 page on a square bed of 300 x 300 mm.
lines=(
  'number_of_devices 1'
  'mode Gray'
  'depth 8'
  'resolution 150.0'
  'resolution_min 50.0'
  'resolution_max 600.0'
  'resolution_quant 1.0'
  'test-picture "Color pattern"'
  'geometry_min 0.0'
  'geometry_max 300.0'
  'geometry_quant 1.0'
  'tl_x 0.0'
  'tl_y 0.0'
  'br_x 210.0'
  'br_y 297.0'
)
for setting in "${settings[@]}"; do
  key=${setting%% *}
  replaced=false
  for i in "${!lines[@]}"; do
    if [ "${lines[$i]%% *}" = "$key" ]; then
      lines[i]=$setting
      replaced=true
    fi
  done
  $replaced || lines+=("$setting")
done
printf '%s\n' "${lines[@]}" > "$dir/test.conf"
