#!/bin/bash
# Times start-up: launch to the main window mapped, on a private X server with openbox and no print
# server, interleaved with a bare Qt program that shows the same texts (the floor).
# Usage: bench/startup.sh [BUILD_FOLDER] [RUNS]   (a Release build with PARVELA_BENCH=ON)
# PARVELA_STARTUP_ALSO names more programs to time in the same runs, such as an older build of the
# program copied into the same bin folder (its controls are found beside it). PARVELA_STARTUP_WRAP
# runs the timing program under another, such as "perf record -o FILE --". PARVELA_STARTUP_CUPSD=1 times
# them with a print server instead, the tests' private cupsd with its three queues, as in an office.
# PARVELA_STARTUP_AVAHI=1 adds what a desktop with that print server runs beside it: avahi-daemon (which
# Debian's cups recommends), on a private system bus unless one already runs; it needs avahi-daemon
# installed and root.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
runs=${2:-21}
work=$(mktemp -d /tmp/parvela-startup-bench.XXXXXX)
pids=()
avahi_started=
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    [ -z "$avahi_started" ] || avahi-daemon -k 2>/dev/null || true
    [ -z "${PARVELA_STARTUP_CUPSD:-}" ] || scripts/print-env.sh stop "$work/cupsd"
    rm -rf "$work"
}
trap cleanup EXIT
scripts/sane-config.sh --only-test "$work/sane" >/dev/null
export SANE_CONFIG_DIR="$work/sane:" HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" && mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
[ -z "${PARVELA_STARTUP_AVAHI:-}" ] || PARVELA_STARTUP_CUPSD=1
if [ -n "${PARVELA_STARTUP_AVAHI:-}" ] && ! avahi-daemon -c 2>/dev/null; then
    cat >"$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$work/bus.sock</listen>
  <policy context="default">
    <allow user="*"/> <allow own="*"/> <allow send_destination="*"/> <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
    pids+=($(dbus-daemon --config-file="$work/bus.conf" --fork --print-pid))
    export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus.sock
    avahi-daemon -D --no-drop-root --no-chroot
    avahi_started=1
    for _ in $(seq 50); do avahi-daemon -c 2>/dev/null && break; sleep 0.1; done
fi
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
