#!/usr/bin/env bash
# The shape of the tree, measured the same way each time: its folders, the longest
# functions of the program's own code (pmccabe), and the mutable variables at file scope
# in each front end's objects (what their .data and .bss sections hold, from a build).
# Usage: tools/shape.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

echo "== folders"
find . -type d \( -name .git -o -name 'build*' -o -name corpus -o -name __pycache__ \) -prune \
    -o -type d -print | sed 's|^\./||' | grep -v '^\.$' | sort

echo
echo "== the ten longest functions (lines), program code only"
if command -v pmccabe >/dev/null; then
    find . -path ./tests -prune -o -path ./bench -prune -o -path ./fuzz -prune \
        -o -path './build*' -prune -o -name 'font_*.cpp' -prune -o -name '*.cpp' -print |
        xargs pmccabe -v 2>/dev/null | sort -t"$(printf '\t')" -k5,5nr | head -10 |
        awk -F'\t' '{printf "%5d  %s\n", $5, $6}'
else
    echo "(pmccabe not installed: apt-get install pmccabe)"
fi

echo
echo "== mutable variables at file scope in the front ends (objects in .data/.bss)"
total=0
for fe in terminal window script; do
    objs=$(find "$build" -name '*.o' -path "*frontends*" -path "*$fe*" 2>/dev/null || true)
    [ -n "$objs" ] || { echo "$fe: no objects under $build"; continue; }
    n=$(for o in $objs; do objdump -t "$o"; done |
        awk '$0 ~ / O / && ($0 ~ /[ \t]\.bss[ \t]/ || $0 ~ /[ \t]\.data[ \t]/ ||
             $0 ~ /[ \t]\.bss\./ || $0 ~ /[ \t]\.data\./) && $0 !~ /\.data\.rel\.ro/' |
        grep -vc -e '_ZGV' -e '_ZTV' -e '_ZTI' -e 'DW\.ref\.' || true)
    echo "$fe: $n"
    total=$((total + n))
done
echo "all front ends: $total"
