#!/bin/bash
# Builds the Debian package of Parvela: build-package/parvela_<version>_<architecture>.deb.
# Install it with   sudo apt install ./build-package/parvela_*.deb
# and remove it with   sudo apt remove parvela
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh package
cmake --preset package >/dev/null
cmake --build --preset package -j"$(nproc)"
rm -f build-package/parvela_*.deb
(cd build-package && cpack)
ls build-package/parvela_*.deb
