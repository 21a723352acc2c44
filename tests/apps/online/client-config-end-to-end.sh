#!/usr/bin/env bash
# The client configuration end to end, through the binaries: run under tools/test/with-server.sh
# (a corvalis-server set up with `init --client-config`), with the game executable as $1.
# The file init wrote is applied before the first scene, a scripted run plays on with it, the
# game reaches the server through it, and a wrong or missing CA file is refused with a clear
# line.
set -euo pipefail
game=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/client-config-e2e.XXXXXX")
trap 'rm -rf "$work"' EXIT
config=$CORVALIS_TEST_CLIENT_CONFIG
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
expect_in() { # FILE TEXT WHAT
    grep -qF -- "$2" "$1" || fail "$3: no '$2' in $1:$(printf '\n'; cat "$1")"
}

# A scripted run with the configuration: applied before the first scene, played through.
echo "0.5s click Canvas/Home/Play" >"$work/script"
if ! "$game" run Home --client-config "$config" --prefs "$work/prefs" --input "$work/script" --seconds 2 \
    --log "$work/run.log" --summary "$work/summary.json" 2>"$work/run.err"; then
    fail "the run with the configuration init wrote: $(cat "$work/run.err")"
fi
expect_in "$work/run.log" "client configuration: $config, server $CORVALIS_TEST_SERVER_URL" "the run's log"
expect_in "$work/run.log" "run: scene 'Menu' from frame" "the scripted click"
head -n 1 "$work/run.log" | grep -q "^client configuration: " || fail "the configuration comes before any scene"

# The game reaches the server through it; the server saw the request.
if ! "$game" check-server --client-config "$config" >"$work/check.out" 2>&1; then
    fail "check-server with the configuration init wrote: $(cat "$work/check.out")"
fi
expect_in "$work/check.out" "answered HTTP 200: the game reaches its server" "check-server"
expect_in "$CORVALIS_TEST_SERVER_LOG" '"GET /healthz" 200' "the server's access log"

# Another server's certificate is refused by TLS; a missing one before anything starts.
grep -v '^ca_file' "$config" | sed "s|^\[server\]|[server]\nca_file = \"$work/other.pem\"|" >"$work/wrong-ca.toml"
"$CORVALIS_TEST_SERVER_BIN" init --dir "$work/other" --port 1 >/dev/null
cp "$work/other/cert.pem" "$work/other.pem"
if "$game" check-server --client-config "$work/wrong-ca.toml" >"$work/wrong.out" 2>&1; then
    fail "a certificate that is not the server's was trusted"
fi
expect_in "$work/wrong.out" "did not answer: TLS refused (the certificate does not verify)" "a wrong CA file"

sed 's|^ca_file = .*|ca_file = "no-such.pem"|' "$config" >"$work/missing-ca.toml"
if "$game" run Home --client-config "$work/missing-ca.toml" --prefs "$work/prefs" --seconds 0.1 \
    >/dev/null 2>"$work/missing.err"; then
    fail "a run with a missing CA file started"
fi
expect_in "$work/missing.err" "$work/missing-ca.toml: server.ca_file: no such file $work/no-such.pem" \
    "a missing CA file"

[[ $failures -eq 0 ]] && echo "client configuration end to end: passed"
exit $((failures > 0))
