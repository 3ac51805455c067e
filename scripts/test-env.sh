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
# Found now, as an absolute path: a caller that changes folder afterwards (cd build-test && ctest)
# would otherwise have the EXIT trap look for the stop script in the wrong place, and the print
# server would outlive the folder it was started in.
test_env_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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

# The Traditional Chinese desktop's locale some window tests run in (add_qt_test's ZH_TW), built
# here: a fresh system has only C.UTF-8. With LOCPATH set the C library no longer reads the system's
# locale archive, only locale folders such as C.UTF-8's, so every other test runs in C.UTF-8 rather
# than in a locale of the caller's it could not find.
mkdir -p "$work/locale"
localedef -i zh_TW -f UTF-8 "$work/locale/zh_TW.UTF-8"
export LOCPATH=$work/locale LANG=C.UTF-8
unset LANGUAGE LC_ALL

# The private print server the printing tests read back from.
"$test_env_scripts/print-env.sh" start "$work/cupsd"
# shellcheck source=/dev/null
. "$work/cupsd/env.sh"
