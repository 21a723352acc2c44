#!/usr/bin/env bash
# `make play`: opens the game in a window when there is a display, else plays the demo level
# headless with autoplay and says so. Runs from the release build in build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin/corvalis
has_command() { "$bin" help | grep -q "^  $1 "; }

# `play` exits with status 2 and says "no display found" when no window opens (a DISPLAY with
# no server behind it, say): the headless run below then takes over.
if has_command play && { [[ -n "${DISPLAY:-}" ]] || [[ -n "${WAYLAND_DISPLAY:-}" ]]; }; then
    errors=$(mktemp)
    trap 'rm -f "$errors"' EXIT
    # Standard error passes through tee as well; standard output stays as it is.
    exec 3>&1
    set +e
    "$bin" play "$@" 2>&1 1>&3 3>&- | tee "$errors" >&2
    status=${PIPESTATUS[0]}
    set -e
    said_no_display=$(grep -c "no display found" "$errors" || true)
    rm -f "$errors"
    if [[ $status -ne 2 ]] || [[ $said_no_display -eq 0 ]]; then
        exit "$status"
    fi
fi

echo "No display here: playing headless on the deterministic clock."
if [[ -f assets/scenes/Demo.json ]]; then
    exec "$bin" run Demo --autoplay --seconds 100 --prefs "${CORVALIS_PLAY_PREFS:-build/play-prefs}"
fi
exec "$bin" run assets/scenes/Example.json --seconds 3 --summary-of Rigidbody --prefs build/play-prefs
