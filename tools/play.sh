#!/usr/bin/env bash
# `make play`: the whole loop on one machine. Starts a local corvalis-server (the one just
# built: SQLite, loopback only) in build/play-server, set up on first use, and points the game
# at it through the client configuration there; then opens the game in a window when there is
# a display, else plays the demo level headless with autoplay and says so. The server stops
# when the game does, also on Ctrl-C or an error. Runs from the release build in build/bin
# (CORVALIS_PLAY_BIN_DIR; the tests give theirs, and a folder of their own for the server in
# CORVALIS_PLAY_SERVER_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/local-server.sh
bin=${CORVALIS_PLAY_BIN_DIR:-build/bin}/corvalis
server_bin=${CORVALIS_PLAY_BIN_DIR:-build/bin}/corvalis-server
server_dir=${CORVALIS_PLAY_SERVER_DIR:-build/play-server}
has_command() { "$bin" help | grep -q "^  $1 "; }

errors=""
cleanup() {
    [[ -n "$errors" ]] && rm -f "$errors"
    local_server_stop
}
trap cleanup EXIT
trap 'exit 130' INT TERM

client=()
if [[ -x "$server_bin" ]]; then
    local_server_init "$server_bin" "$server_dir" "$(local_server_free_port 8443)"
    local_server_start "$server_bin" "$server_dir"
    echo "corvalis-server on $LOCAL_SERVER_URL (its log: $server_dir/server.log; the game's client"
    echo "configuration for it: $server_dir/client.toml). It stops when the game does."
    client=(--client-config "$server_dir/client.toml")
else
    echo "No corvalis-server beside the game: it starts without a server of its own."
fi

# `play` exits with status 2 and says "no display found" when no window opens (a DISPLAY with
# no server behind it, say): the headless run below then takes over.
if has_command play && { [[ -n "${DISPLAY:-}" ]] || [[ -n "${WAYLAND_DISPLAY:-}" ]]; }; then
    errors=$(mktemp)
    # Standard error passes through tee as well; standard output stays as it is.
    exec 3>&1
    set +e
    "$bin" play "${client[@]}" "$@" 2>&1 1>&3 3>&- | tee "$errors" >&2
    status=${PIPESTATUS[0]}
    set -e
    said_no_display=$(grep -c "no display found" "$errors" || true)
    if [[ $status -ne 2 ]] || [[ $said_no_display -eq 0 ]]; then
        exit "$status"
    fi
fi

echo "No display here: playing headless on the deterministic clock."
status=0
if [[ -f assets/scenes/Demo.json ]]; then
    "$bin" run Demo --autoplay --seconds 100 --prefs "${CORVALIS_PLAY_PREFS:-build/play-prefs}" "${client[@]}" ||
        status=$?
else
    "$bin" run assets/scenes/Example.json --seconds 3 --summary-of Rigidbody --prefs build/play-prefs "${client[@]}" ||
        status=$?
fi
exit "$status"
