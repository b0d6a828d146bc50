#!/usr/bin/env bash
# The terminal's pixels against the headless snapshots, in a pseudo-terminal that answers
# as kitty or as xterm in VT340 mode: the picture, the history window, frames against a
# fresh picture, the fall back to braille, late answers, refused edits, NO_COLOR, the
# user's choice, and the image gone after F10, signals and a crash. See terminal_pixels.py.
# tests/CMakeLists.txt runs one group of its cases a test, so that they run side by side.
# usage: terminal_pixels.sh path/to/tikko SOURCE_DIR [GROUP...]
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/terminal_pixels.py" "$@"
