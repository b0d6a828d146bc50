#!/usr/bin/env bash
# The icons are what tools/mkicons.py draws from the stopwatch picture in timer/uhr.cpp, and
# the desktop entry that names them is valid.
# usage: icons_test.sh path/to/tikko SOURCE_DIR
set -u
SRC=$2
if ! command -v python3 >/dev/null 2>&1; then
    echo "SKIP: python3 is not installed"
    exit 77
fi
python3 "$SRC/tools/mkicons.py" --check || exit 1
if command -v desktop-file-validate >/dev/null 2>&1; then
    msg=$(desktop-file-validate "$SRC/packaging/tikko.desktop" 2>&1) && [ -z "$msg" ] ||
        { echo "FAIL: desktop-file-validate: $msg"; exit 1; }
    echo "icons and desktop entry passed"
else
    echo "icons passed (desktop-file-validate is not installed: the entry was not validated)"
fi
