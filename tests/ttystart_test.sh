#!/usr/bin/env bash
# Keys typed while the terminal front end starts (before it, during and right after the
# round of queries, in a pty never read) are taken, in order, and timed when read. See
# ttystart.py.
# usage: ttystart_test.sh path/to/tikko SOURCE_DIR
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/ttystart.py" "$1" "$2"
