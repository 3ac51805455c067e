#!/bin/bash
# Times start-up: launch to the main window mapped, on a private X server with openbox and no print
# server, interleaved with a bare Qt program that shows the same texts (the floor).
# Usage: bench/startup.sh [BUILD_FOLDER] [RUNS]   (a Release build with PARVELA_BENCH=ON)
# PARVELA_STARTUP_ALSO names more programs to time in the same runs, such as an older build of the
# program copied into the same bin folder (its controls are found beside it). PARVELA_STARTUP_WRAP
# runs the timing program under another, such as "perf record -o FILE --". PARVELA_STARTUP_CUPSD=1 times
# them with a print server instead, the tests' private cupsd with its three queues, as in an office.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-21}
work=$(mktemp -d /tmp/parvela-startup-bench.XXXXXX)
pids=()
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    [ -z "${PARVELA_STARTUP_CUPSD:-}" ] || scripts/print-env.sh stop "$work/cupsd"
    rm -rf "$work"
}
trap cleanup EXIT
scripts/sane-config.sh --only-test "$work/sane" >/dev/null
export SANE_CONFIG_DIR="$work/sane:" HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" && mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
if [ -n "${PARVELA_STARTUP_CUPSD:-}" ]; then
    chmod 755 "$work"
    scripts/print-env.sh start "$work/cupsd" >/dev/null
    . "$work/cupsd/env.sh"
else
    # No print server: the program lists no printers, as on a machine without one.
    export CUPS_SERVER=$work/no-cupsd.sock
fi
unset QT_QPA_PLATFORM WAYLAND_DISPLAY PRINTER LPDEST

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
${PARVELA_STARTUP_WRAP:-} "$build/bin/bench_launch_to_mapped" "$runs" "$build/bin/parvela" ${PARVELA_STARTUP_ALSO:-} "$build/bin/bench_bare_window"
