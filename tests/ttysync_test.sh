#!/usr/bin/env bash
# Synchronized updates in pairs on every way out: F10, SIGTERM, Ctrl-Z and fg. See
# ttysync.py.
# usage: ttysync_test.sh path/to/tikko SOURCE_DIR
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/ttysync.py" "$1" "$2"
