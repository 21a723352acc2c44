#!/bin/sh
# Runs a command inside a private D-Bus session bus with a gnome-keyring Secret Service,
# unlocked with a known password, in a throw-away home: the credential tests reach the real
# store, never the user's own keyring, also as root with no display.
set -eu
for tool in dbus-run-session gnome-keyring-daemon; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "with-keyring: $tool is missing (tools/deps/online.txt; run tools/install-deps.sh)" >&2
        exit 1
    fi
done
home=$(mktemp -d "${TMPDIR:-/tmp}/corvalis-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" XDG_CONFIG_HOME="$home/config"
unset DISPLAY WAYLAND_DISPLAY
export CORVALIS_TEST_KEYRING=1
dbus-run-session -- sh -c '
    printf %s corvalis-test-keyring | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec "$@"' with-keyring "$@"
