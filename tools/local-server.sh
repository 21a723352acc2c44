# A local corvalis-server for the game, on loopback, in a folder of its own (SQLite). Sourced by
# tools/play.sh and tools/test/with-server.sh; bash. The folder holds what `corvalis-server init
# --client-config` writes: corvalis.toml, the database, the certificate and client.toml, the
# game's client configuration for it (docs/client-config.md).

# A port on 127.0.0.1 that nothing listens on: PREFERRED when it is free, else one at random.
local_server_free_port() {
    local port=${1:-}
    for _ in $(seq 50); do
        if [[ -n "$port" ]] && ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
        port=$((20000 + RANDOM % 40000))
    done
    echo "local-server: no free port found on 127.0.0.1" >&2
    return 1
}

# Sets up DIR for a server on PORT with BIN's init, unless DIR holds one already.
local_server_init() {
    local bin=$1 dir=$2 port=$3
    [[ -f "$dir/corvalis.toml" && -f "$dir/client.toml" ]] && return 0
    local output # it names the app token, which client.toml keeps privately: shown on failure only
    if ! output=$("$bin" init --dir "$dir" --port "$port" --client-config "$dir/client.toml" 2>&1); then
        echo "$output" >&2
        return 1
    fi
}

# Moves the server of DIR to PORT: its own configuration and the game's.
local_server_set_port() {
    local dir=$1 port=$2
    sed -i "s/^port = .*/port = $port/" "$dir/corvalis.toml"
    sed -i "s|^url = \"\\(https\\?\\)://127.0.0.1:[0-9]*\"|url = \"\\1://127.0.0.1:$port\"|" "$dir/client.toml"
}

# The port the game's configuration in DIR names.
local_server_port() {
    sed -n 's|^url = "https\?://127.0.0.1:\([0-9]*\)"|\1|p' "$1/client.toml"
}

# Starts BIN in DIR (its log: DIR/server.log) on a free port, the configured one when it is
# free, and waits until it listens. Sets LOCAL_SERVER_PID and LOCAL_SERVER_URL.
local_server_start() {
    local bin dir=$2 port
    bin=$(realpath "$1")
    for _ in 1 2 3 4 5; do
        port=$(local_server_free_port "$(local_server_port "$dir")") || return 1
        local_server_set_port "$dir" "$port"
        (cd "$dir" && exec "$bin") >"$dir/server.log" 2>&1 &
        LOCAL_SERVER_PID=$!
        for _ in $(seq 300); do
            if LOCAL_SERVER_URL=$(grep -o -m1 'https\?://127.0.0.1:[0-9]*' "$dir/server.log" 2>/dev/null); then
                return 0
            fi
            kill -0 "$LOCAL_SERVER_PID" 2>/dev/null || break
            sleep 0.1
        done
        # Taken meanwhile, or no start at all: try again on another port, then give up.
        local_server_stop
    done
    echo "local-server: corvalis-server did not start; its log, $dir/server.log:" >&2
    tail -n 20 "$dir/server.log" >&2
    return 1
}

# Stops the server local_server_start started, and waits for it.
local_server_stop() {
    if [[ -n "${LOCAL_SERVER_PID:-}" ]]; then
        kill -TERM "$LOCAL_SERVER_PID" 2>/dev/null || true
        wait "$LOCAL_SERVER_PID" 2>/dev/null || true
        LOCAL_SERVER_PID=""
    fi
}
