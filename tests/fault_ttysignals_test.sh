#!/usr/bin/env bash
# Signals and Ctrl-Z in a terminal: the ones that end the program put the terminal back
# and keep the laps, SIGPIPE ends nothing, a stop turns off what the program turned on and
# `fg` brings it back. See fault_ttysignals.py.
# usage: fault_ttysignals_test.sh path/to/tikko SOURCE_DIR
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/fault_ttysignals.py" "$1" "$2"
