#!/usr/bin/env bash
# --send to Tikkos in pseudo-terminals: see send_terminal.py.
# usage: send_terminal_test.sh path/to/tikko SOURCE_DIR
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/send_terminal.py" "$1" "$2"
