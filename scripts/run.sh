#!/bin/bash
# Installs what is missing, builds Parvela and starts it. The program folder is build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh run
cmake --preset run >/dev/null
cmake --build --preset run -j"$(nproc)"
scripts/sane-config.sh build/sane
export SANE_CONFIG_DIR="$PWD/build/sane:"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found; starting on Qt's offscreen platform." >&2
  export QT_QPA_PLATFORM=offscreen
fi
exec build/bin/parvela "$@"
