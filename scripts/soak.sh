#!/bin/bash
# The long run of the copy cycle through the real window (tests/soak): 1000 cycles of F2, F3 or F4,
# F5 and F6 against SANE's virtual scanner and a private print server, with the memory figures it
# prints. Run scripts/test.sh once first: this uses its non-sanitized "sane" tree.
# Usage: scripts/soak.sh [CYCLES]
set -euo pipefail
cd "$(dirname "$0")/.."
cycles=${1:-1000}

cmake --preset sane >/dev/null
cmake --build build-sane --target tst_soak -j"$(nproc)"

# shellcheck source=scripts/test-env.sh
. scripts/test-env.sh soak

# Run as ctest would, but without its time limits: QtTest's own watchdog ends a test function after
# five minutes unless told otherwise.
export SANE_CONFIG_DIR=$PWD/build-sane/tests/soak/sane PARVELA_SOAK_CYCLES=$cycles
export QTEST_FUNCTION_TIMEOUT=$(((cycles * 10 + 600) * 1000))
build-sane/bin/tst_soak 2>&1 | grep -E '^(soak:|PASS|FAIL|Totals)|^   Loc:'
