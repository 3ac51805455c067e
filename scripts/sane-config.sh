#!/bin/bash
# Writes a private SANE configuration folder that offers the "test" backend's virtual scanner
# beside every backend the system enables, without touching /etc/sane.d.
# Usage: scripts/sane-config.sh DIR   then   export SANE_CONFIG_DIR="DIR:"
set -euo pipefail
dir=$1
mkdir -p "$dir"
{
  [ -r /etc/sane.d/dll.conf ] && grep -v -E '^[[:space:]]*test[[:space:]]*$' /etc/sane.d/dll.conf
  echo test
} > "$dir/dll.conf"
# Without its own configuration the test backend offers a tiny bed and a 1x1-pixel page; this one
# covers an A4 page.
cat > "$dir/test.conf" <<'CONF'
number_of_devices 1
mode Gray
depth 8
resolution 150.0
resolution_min 50.0
resolution_max 600.0
resolution_quant 1.0
test-picture "Color pattern"
geometry_min 0.0
geometry_max 300.0
geometry_quant 1.0
tl_x 0.0
tl_y 0.0
br_x 210.0
br_y 297.0
CONF
