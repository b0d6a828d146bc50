#!/usr/bin/env bash
# Half size reads: at 170 x 30 in tmux the text rendition with every label and the lap
# list; the braille, when chosen, shows the key bar's letters. See terminal_half.py.
# usage: terminal_half_test.sh path/to/tikko SOURCE_DIR
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/terminal_half.py" "$1" "$2"
