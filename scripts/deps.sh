#!/bin/bash
# Installs the Debian packages that building, running and testing Parvela need, when missing.
# Usage: scripts/deps.sh run|test|package
set -euo pipefail

run_packages=(
  build-essential cmake qt6-base-dev libsane-dev sane-utils libcups2-dev cups-client
  fonts-wqy-microhei fonts-liberation qt6-translations-l10n at-spi2-core dbus
)
# dpkg-shlibdeps (dpkg-dev) lists the package's library dependencies; CPack finds the binaries with file.
package_packages=("${run_packages[@]}" dpkg-dev file)
test_packages=(
  "${package_packages[@]}" clang clang-format libclang-rt-14-dev libgtest-dev libbenchmark-dev hyperfine
  cups cups-ipp-utils cups-filters poppler-utils ghostscript libjson-c-dev xauth xvfb openbox xdotool desktop-file-utils appstream lintian locales
)

case "${1:-}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  package) wanted=("${package_packages[@]}") ;;
  *) echo "usage: $0 run|test|package" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# A desktop that has just started updates itself: another apt then holds the package lists' lock, and
# apt-get update, unlike the install below, fails at once rather than waiting for it.
lock_wait=900
waited=0
until output=$("${sudo[@]}" env LC_ALL=C apt-get update -q 2>&1); do
  if ! grep -q 'Could not get lock' <<<"$output" || [ "$waited" -ge "$lock_wait" ]; then
    echo "$output" >&2
    exit 1
  fi
  [ "$waited" -eq 0 ] && echo "Waiting for another package manager to release its lock..."
  sleep 5
  waited=$((waited + 5))
done
echo "$output"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$lock_wait" install -y -q \
  --no-install-recommends "${missing[@]}"
