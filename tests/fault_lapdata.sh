#!/usr/bin/env bash
# Damaged lap files (NUL bytes, a 10 MB line, CR-only line ends, 0x1A inside, a million
# lines, fields out of range) restored and paged as the readers' rules say, in bounded
# memory. The work is in fault_lapdata.py; tests/CMakeLists.txt runs one group of its
# cases a test, so that they run side by side.
# usage: fault_lapdata.sh path/to/tikko SOURCE_DIR [GROUP...]
set -u
TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
. "$SRC/tests/fault_lib.sh"
python3 "$SRC/tests/fault_lapdata.py" "$TIKKO" "$WORK" "${@:3}" || FAILS=$((FAILS + 1))
finish
