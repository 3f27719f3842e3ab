#!/usr/bin/env bash
# Runs a command on a display of the suite's own: a fresh Xvfb server, whatever DISPLAY says, so
# a DISPLAY left set with no server behind it cannot turn the display cases into skips.
# EMBERHOLD_USE_DISPLAY=1 runs it on the given DISPLAY instead (a desktop session, a CI server).
# Usage: scripts/with-display.sh <command> [arguments...]
set -euo pipefail
if [ "${EMBERHOLD_USE_DISPLAY:-}" = 1 ]; then
    if [ -z "${DISPLAY:-}" ]; then
        echo "EMBERHOLD_USE_DISPLAY=1 asks for the given display, but DISPLAY is not set" >&2
        exit 2
    fi
    exec "$@"
fi
exec env -u DISPLAY -u WAYLAND_DISPLAY xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
