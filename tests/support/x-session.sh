#!/bin/bash
# Runs a command on an X server with a window manager. With DISPLAY set, that server is used as it is;
# without, a private Xvfb with openbox is started for the command and stopped after it.
# Usage: x-session.sh command [arguments...]
set -euo pipefail

if [ -n "${DISPLAY:-}" ]; then
  exec "$@"
fi

work=$(mktemp -d /tmp/parvela-x.XXXXXX)
pids=()
# shellcheck disable=SC2317  # run by the EXIT trap
stop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap stop EXIT
# A test runner that gives up on the command signals this script; the servers go with it.
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# Waits up to thirty seconds for a file to have content; a process that died meanwhile ends the wait.
wait_for() {
  local file=$1 pid=$2 what=$3
  for _ in $(seq 300); do
    [ -s "$file" ] && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "x-session.sh: $what did not start" >&2
  cat "$work"/*.log >&2 || true
  exit 1
}

# -displayfd lets the server pick a free display number; it writes the number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for "$work/display" "${pids[-1]}" Xvfb
display=$(head -n1 "$work/display")
export DISPLAY=":$display"

# openbox runs its --startup command once it manages the screen.
openbox --sm-disable --startup "sh -c 'echo up > $work/wm-ready'" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "$work/wm-ready" "${pids[-1]}" openbox

status=0
"$@" || status=$?
exit $status
