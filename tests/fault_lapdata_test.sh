#!/usr/bin/env bash
# Damaged lap files (NUL bytes, a 10 MB line, CR-only line ends, 0x1A inside, a million
# lines, fields out of range) restored and paged as the readers' rules say, in bounded
# memory. The work is in fault_lapdata.py.
# usage: fault_lapdata_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$(realpath "$1")
SRC=$(realpath "$2")
. "$SRC/tests/fault_lib.sh"
python3 "$SRC/tests/fault_lapdata.py" "$TIKKO" "$WORK" || FAILS=$((FAILS + 1))
finish
