#!/usr/bin/env bash
# The terminal's picture against the headless snapshots, read back through a model of the
# terminal: full size, the history window, half size, the size message, and the frames of a
# running watch against a fresh picture. See terminal_picture.py.
# usage: terminal_picture_test.sh path/to/tikko SOURCE_DIR
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/terminal_picture.py" "$1" "$2"
