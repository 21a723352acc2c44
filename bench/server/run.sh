#!/usr/bin/env bash
# Benchmarks corvalis-server on loopback, on SQLite and on PostgreSQL (a cluster this script
# starts in a temporary folder, as an unprivileged user when run as root). Bounded: every
# scenario stops after a fixed request count or time.
# Usage: bench/server/run.sh [--flood | --boards] [BIN_DIR]
# BIN_DIR holds corvalis-server and corvalis-server-bench (default: build/bench/bin). --flood
# runs only the log-ins beside a registration flood (no leaderboard seeded), --boards only the
# top 20, rank and around calls. The work folder goes under TMPDIR (default /tmp).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
flood_only=0 boards_only=0
if [[ ${1:-} == --flood ]]; then flood_only=1; shift; fi
if [[ ${1:-} == --boards ]]; then boards_only=1; shift; fi
bin=${1:-$here/../../build/bench/bin}
server=$bin/corvalis-server
load=$bin/corvalis-server-bench
entries=${BENCH_ENTRIES:-1000000}
work=$(mktemp -d "${TMPDIR:-/tmp}/corvalis-bench-XXXXXX")
chmod 711 "$work"
pgbin=$(pg_config --bindir 2>/dev/null || echo /usr/lib/postgresql/15/bin)
[[ -x $pgbin/initdb ]] || pgbin=/usr/lib/postgresql/15/bin
runas=()
if [[ $(id -u) -eq 0 ]]; then
    id corvalis-pg >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin corvalis-pg
    runas=(runuser -u corvalis-pg --)
fi
pid=""
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true
    if [[ -d $work/pg/data ]]; then (cd "$work" && "${runas[@]}" "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null 2>&1) || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

start_server() { # $1 config
    "$server" --config "$1" >"$work/out.log" 2>&1 &
    pid=$!
    for _ in $(seq 1 600); do
        grep -q "listening on" "$work/out.log" 2>/dev/null && break
        sleep 0.1
    done
    port=$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/out.log" | head -1)
}

bench_backend() { # $1 name, $2 database section
    local cfg=$work/$1.toml
    cat >"$cfg" <<TOML
[server]
listen = "127.0.0.1"
port = 0
access_log = ""
max_connections_per_address = 1000
[tls]
enabled = false
[database]
$2
pool_size = 16
[accounts]
default_title = "BE7C4"
[brute_force]
max_address_failures = 0
[limits]
# One address plays every client here; the flood below tests the hash queue, not these limits.
register_per_client_per_hour = 0
reset_per_client_per_hour = 0
TOML
    "$server" --config "$cfg" add-title BE7C4 Bench >/dev/null
    if [[ $flood_only -eq 0 ]]; then
        echo "== $1: seeding $entries leaderboard entries"
        local t0=$(date +%s.%N)
        "$server" --config "$cfg" seed-leaderboard BE7C4 Score "$entries" >/dev/null
        echo "   seeded in $(echo "$(date +%s.%N) - $t0" | bc) s"
    fi
    start_server "$cfg"
    echo "== $1 on port $port"
    if [[ $flood_only -eq 0 ]]; then
        "$load" --port "$port" --scenario leaderboard --connections 32 --requests 40000 --seconds 20 --board-size "$entries"
        "$load" --port "$port" --scenario leaderboard --connections 16 --requests 40000 --seconds 20 --board-size "$entries"
        "$load" --port "$port" --scenario rank --connections 16 --requests 40000 --seconds 20 --board-size "$entries"
        "$load" --port "$port" --scenario around --connections 16 --requests 40000 --seconds 20 --board-size "$entries"
    fi
    if [[ $flood_only -eq 0 && $boards_only -eq 0 ]]; then
        "$load" --port "$port" --scenario leaderboard --connections 16 --requests 400 --seconds 20 --board-size "$entries" --deep-fraction 1
        "$load" --port "$port" --scenario update --connections 32 --requests 40000 --seconds 20
        "$load" --port "$port" --scenario login --connections 32 --requests 2000 --seconds 20
    fi
    if [[ $boards_only -eq 0 ]]; then
        echo "   log-ins beside a registration flood of 64 connections:"
        "$load" --port "$port" --scenario login --connections 8 --requests 1000 --seconds 20
        # Log-ins refused under the flood are part of the result, not a failure of the run.
        "$load" --port "$port" --scenario login --connections 8 --requests 1000 --seconds 20 --flood 64 || true
    fi
    kill "$pid"; wait "$pid" || true; pid=""
}

echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
[[ $boards_only -eq 1 ]] || (cd "$work" && "$server" hash-bench 40)

backends=${BENCH_BACKENDS:-sqlite postgresql}
if [[ " $backends " == *" sqlite "* ]]; then
bench_backend sqlite "backend = \"sqlite\"
path = \"$work/bench.db\""
fi
[[ " $backends " == *" postgresql "* ]] || exit 0

mkdir -p "$work/pg"
[[ ${#runas[@]} -gt 0 ]] && chown corvalis-pg "$work/pg"
pgport=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
(cd "$work/pg" && "${runas[@]}" "$pgbin/initdb" -D "$work/pg/data" -A trust -U postgres -E UTF8 --locale=C >/dev/null)
(cd "$work/pg" && "${runas[@]}" "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
    -o "-p $pgport -k $work/pg -c listen_addresses=127.0.0.1 -c max_connections=200 -c shared_buffers=512MB" start >/dev/null)
"${runas[@]}" "$pgbin/psql" -h 127.0.0.1 -p "$pgport" -U postgres -c "CREATE DATABASE bench" >/dev/null
bench_backend postgresql "backend = \"postgresql\"
url = \"postgresql://postgres@127.0.0.1:$pgport/bench\""
