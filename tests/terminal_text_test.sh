#!/usr/bin/env bash
# The text rendition in tmux from 80 x 25 down to 80 x 22: see terminal_text.py.
# usage: terminal_text_test.sh path/to/tikko SOURCE_DIR
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/terminal_text.py" "$1"
