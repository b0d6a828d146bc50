#!/usr/bin/env bash
# What the terminal front end makes of its input, read back from --record in a
# pseudo-terminal: slow answers to the queries, pastes, many clicks in one read. See
# ttyinput.py.
# usage: ttyinput_test.sh path/to/tikko SOURCE_DIR
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/ttyinput.py" "$1" "$2"
