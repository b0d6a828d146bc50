#!/usr/bin/env bash
# A terminal that stops its output, reads slowly or never reads holds up no key, and F10
# and SIGTERM still end the program at once: see fault_stall.py. tests/CMakeLists.txt
# runs one group of its cases a test, so that they run side by side.
# usage: fault_stall.sh path/to/tikko SOURCE_DIR [CASE...]
set -u
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: no python3"
    exit 77
fi
exec python3 "$2/tests/fault_stall.py" "$@"
