#!/usr/bin/env bash
# The program does not load cairo when it starts: the library and the sixteen it pulls in
# come only when a chart is drawn. A cairo call in the chart that has no forwarder in
# chart/cairo_lazy.cpp links the library directly again, and this test says which; a chart
# is still drawn through the forwarders.
# usage: cairo_lazy_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$1

if ! command -v ldd >/dev/null 2>&1; then
    echo "SKIP: no ldd"
    exit 77
fi
libs=$(ldd "$TIKKO") || { echo "FAIL: ldd could not read $TIKKO"; exit 1; }
if grep -Eq 'libcairo|libfontconfig|libpixman|libX11' <<<"$libs"; then
    echo "FAIL: $TIKKO loads cairo's libraries at start:"
    grep -E 'libcairo|libfontconfig|libpixman|libX11' <<<"$libs"
    if command -v nm >/dev/null 2>&1; then
        echo "cairo and fontconfig functions it takes from the libraries directly:"
        nm -D --undefined-only "$TIKKO" | grep -E ' (cairo_|Fc)' || true
    fi
    exit 1
fi
dir=$(mktemp -d /tmp/tikko-cairo-lazy-XXXXXX)
trap 'rm -rf "$dir"' EXIT
printf ' 0:01:00.00  0:01:00.00\r\n 0:00:55.00  0:01:55.00\r\n' >"$dir/LAPS.DAT"
"$TIKKO" --export svg "$dir/LAPS.DAT" --output "$dir/chart.svg" || { echo "FAIL: --export svg: exit $?"; exit 1; }
grep -q '<svg' "$dir/chart.svg" || { echo "FAIL: no SVG in $dir/chart.svg"; exit 1; }
"$TIKKO" --export png "$dir/LAPS.DAT" --output "$dir/chart.png" || { echo "FAIL: --export png: exit $?"; exit 1; }
[ "$(head -c 8 "$dir/chart.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    { echo "FAIL: no PNG in $dir/chart.png"; exit 1; }
echo "cairo lazy test passed: $(wc -l <<<"$libs") libraries at start, a chart drawn as SVG and PNG"
