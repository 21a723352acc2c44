#!/usr/bin/env bash
# with-server.sh SERVER_BIN COMMAND [ARG...]: runs COMMAND beside a corvalis-server of its own,
# set up by `SERVER_BIN init --client-config` in a throw-away folder (SQLite, TLS with its
# self-signed certificate, loopback, a free port), and stops it afterwards. COMMAND gets:
#   CORVALIS_TEST_CLIENT_CONFIG  the game's client configuration for it (corvalis --client-config)
#   CORVALIS_TEST_SERVER_CONFIG  its corvalis.toml (SERVER_BIN --config FILE ADMIN-COMMAND ...)
#   CORVALIS_TEST_SERVER_DIR     its folder (outbox/ holds the mails it sent)
#   CORVALIS_TEST_SERVER_LOG     its standard output and error, the access log included
#   CORVALIS_TEST_SERVER_URL     https://127.0.0.1:PORT
#   CORVALIS_TEST_SERVER_BIN     SERVER_BIN
# The server's settings can be changed through its environment (docs/server.md), e.g.
# CORVALIS_LIMITS_REGISTER_PER_CLIENT_PER_HOUR=1000 with-server.sh ...
# Exits with COMMAND's status.
set -euo pipefail
if [[ $# -lt 2 ]]; then
    echo "usage: with-server.sh SERVER_BIN COMMAND [ARG...]" >&2
    exit 2
fi
server_bin=$(realpath "$1")
shift
source "$(dirname "$0")/../local-server.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/corvalis-server.XXXXXX")
trap 'local_server_stop; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
dir="$work/server"
local_server_init "$server_bin" "$dir" "$(local_server_free_port)"
local_server_start "$server_bin" "$dir"

export CORVALIS_TEST_CLIENT_CONFIG="$dir/client.toml" CORVALIS_TEST_SERVER_CONFIG="$dir/corvalis.toml" \
    CORVALIS_TEST_SERVER_DIR="$dir" CORVALIS_TEST_SERVER_LOG="$dir/server.log" \
    CORVALIS_TEST_SERVER_URL="$LOCAL_SERVER_URL" CORVALIS_TEST_SERVER_BIN="$server_bin"
set +e
"$@"
status=$?
set -e
exit "$status"
