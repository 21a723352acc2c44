#!/usr/bin/env bash
# `make play`'s script, tools/play.sh, with no display: it sets up its local corvalis-server on
# first use, points the game at it, moves it to a free port when its own is taken, and stops it
# when the game exits, also when the game fails. $1: the folder with corvalis and corvalis-server.
set -euo pipefail
bin_dir=$1
source_dir=$(cd "$(dirname "$0")/../../.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/make-play.XXXXXX")
other_pid=""
trap '[[ -n "$other_pid" ]] && kill "$other_pid" 2>/dev/null; rm -rf "$work"' EXIT
server_dir="$work/play-server"
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
play() { # PREFS: runs tools/play.sh; its output in $work/out
    env -u DISPLAY -u WAYLAND_DISPLAY CORVALIS_PLAY_BIN_DIR="$bin_dir" CORVALIS_PLAY_SERVER_DIR="$server_dir" \
        CORVALIS_PLAY_PREFS="$1" "$source_dir/tools/play.sh" >"$work/out" 2>&1
}
port_of() { sed -n 's|^url = "https://127.0.0.1:\([0-9]*\)"|\1|p' "$server_dir/client.toml"; }
listening() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
expect_stopped() { # WHEN
    local port
    port=$(port_of)
    grep -q "corvalis-server: drained .*stopped" "$server_dir/server.log" ||
        fail "$1: the server did not stop: $(cat "$server_dir/server.log")"
    ! listening "$port" || fail "$1: something still listens on $port"
}

play "$work/prefs" || fail "the first make play: $(cat "$work/out")"
[[ -f "$server_dir/corvalis.toml" && -f "$server_dir/client.toml" ]] || fail "no server set up in $server_dir"
[[ $(stat -c %a "$server_dir/client.toml") == 600 ]] || fail "client.toml is not private"
port=$(port_of)
grep -qF "client configuration: $server_dir/client.toml, server https://127.0.0.1:$port" "$work/out" ||
    fail "the game was not pointed at the server: $(cat "$work/out")"
grep -q "No display here: playing headless" "$work/out" || fail "no headless fallback: $(cat "$work/out")"
expect_stopped "after the game"

# Its port taken meanwhile: the server and the game move to a free one.
"$bin_dir/corvalis-server" init --dir "$work/other" --plain-http --port "$port" >/dev/null
(cd "$work/other" && exec "$bin_dir/corvalis-server") >"$work/other.log" 2>&1 &
other_pid=$!
for _ in $(seq 300); do
    grep -q "listening on" "$work/other.log" && break
    sleep 0.1
done
play "$work/prefs" || fail "make play with its port taken: $(cat "$work/out")"
[[ $(port_of) != "$port" ]] || fail "the game's configuration still names the taken port $port"
grep -q "^port = $(port_of)$" "$server_dir/corvalis.toml" || fail "the server's configuration names another port"
grep -qF "server https://127.0.0.1:$(port_of)" "$work/out" || fail "the game was not told the new port"
expect_stopped "after a game on the new port"
kill "$other_pid" && wait "$other_pid" || true
other_pid=""

# A game that fails still stops the server.
touch "$work/not-a-folder"
if play "$work/not-a-folder/prefs"; then
    fail "a run whose records cannot be saved succeeded"
fi
expect_stopped "after a failed game"

[[ $failures -eq 0 ]] && echo "make play: passed"
exit $((failures > 0))
