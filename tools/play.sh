#!/usr/bin/env bash
# `make play`: opens the game in a window when there is a display, else plays the demo level
# headless with autoplay and says so. Runs from the release build in build/bin.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin/corvalis
has_command() { "$bin" help | grep -q "^  $1 "; }

if has_command play && { [[ -n "${DISPLAY:-}" ]] || [[ -n "${WAYLAND_DISPLAY:-}" ]]; }; then
    exec "$bin" play "$@"
fi

echo "No display here: playing headless on the deterministic clock."
if [[ -f assets/scenes/Demo.json ]]; then
    exec "$bin" run Demo --autoplay --seconds 100 --prefs "${CORVALIS_PLAY_PREFS:-build/play-prefs}"
fi
exec "$bin" run assets/scenes/Example.json --seconds 3 --summary-of Rigidbody --prefs build/play-prefs
