#!/usr/bin/env bash
# The shape of the tree, measured the same way each time: its folders, the longest
# functions of the program's own code (pmccabe), and the mutable variables at file scope
# in each layer's objects (what their .data and .bss sections hold, from a build).
# Usage: tools/shape.sh [--names] [BUILD_DIR]     (--names: which variables they are)
set -euo pipefail
cd "$(dirname "$0")/.."
list=no
if [ "${1:-}" = --names ]; then list=yes; shift; fi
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

# The mutable variables at file scope of a layer's objects: what their .data and .bss
# sections hold, less the compiler's guards, vtables and type data.
mutable() {
    local objs
    objs=$(find "$build" -name '*.o' \( -path "*/CMakeFiles/*.dir/$1/*" -o \
        -path "*/$1/CMakeFiles/*.dir/*" \) 2>/dev/null)
    [ -n "$objs" ] || return 1
    for o in $objs; do objdump -t "$o"; done |
        awk '$0 ~ / O / && ($0 ~ /[ \t]\.bss[ \t]/ || $0 ~ /[ \t]\.data[ \t]/ ||
             $0 ~ /[ \t]\.bss\./ || $0 ~ /[ \t]\.data\./) && $0 !~ /\.data\.rel\.ro/ {print $NF}' |
        { grep -v -e '_ZGV' -e '_ZTV' -e '_ZTI' -e 'DW\.ref\.' || true; } | c++filt | sort
}

# LAYER...: a line for each with its count (and with --names what they are), then the sum.
layers() {
    local title=$1 total=0 layer names n
    shift
    for layer in "$@"; do
        if ! names=$(mutable "$layer"); then
            echo "$layer: no objects under $build"
            continue
        fi
        n=$(grep -c . <<<"$names" || true)
        echo "$layer: $n"
        [ "$list" = yes ] && [ "$n" -gt 0 ] && sed 's/^/    /' <<<"$names"
        total=$((total + n))
    done
    echo "$title: $total"
}

echo
echo "== mutable variables at file scope (objects in .data/.bss), in the layers of ours"
layers "all of ours" machine kit chart app frontends/terminal frontends/window frontends/script
echo
echo "== and in the stopwatch and its furniture, whose module-level state is their design"
layers "the stopwatch and its furniture" timer higraph win
