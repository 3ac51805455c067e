# Sourced by scripts/test.sh and scripts/soak.sh, from the source root: everything the tests write or
# start lives in one temporary folder (a private home, runtime folder and print server), the tests
# draw on Qt's offscreen platform, and no printer the caller's environment names reaches them. The
# EXIT trap it sets stops the print server and removes the folder.
# Usage: . scripts/test-env.sh NAME     (the folder is /tmp/parvela-NAME.XXXXXX)

work=$(mktemp -d "/tmp/parvela-$1.XXXXXX")
# Taken now: the caller may change folder before the EXIT trap needs the script beside this one.
test_env_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The print server's filters run as the lp user, who must reach the folder.
chmod 0755 "$work"
test_env_stop() {
    "$test_env_scripts/print-env.sh" stop "$work/cupsd" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap test_env_stop EXIT

export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/home/.config
mkdir -p "$HOME" && mkdir -m 0700 -p "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
unset PRINTER LPDEST DISPLAY WAYLAND_DISPLAY
export PARVELA_TEST_WORK=$work

# The private print server the printing tests read back from.
"$test_env_scripts/print-env.sh" start "$work/cupsd"
# shellcheck source=/dev/null
. "$work/cupsd/env.sh"
