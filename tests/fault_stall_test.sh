#!/usr/bin/env bash
# A terminal that stops its output, reads slowly or never reads holds up no key, and F10
# and SIGTERM still end the program at once: see fault_stall.py.
# usage: fault_stall_test.sh path/to/tikko SOURCE_DIR
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/fault_stall.py" "$1" "$2"
