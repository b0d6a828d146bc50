#!/usr/bin/env bash
# The program does not load SDL2 or cairo when it starts: SDL2 and the fifty libraries it
# pulls in come only when a window opens, cairo and the sixteen it pulls in only when a
# chart is drawn. A call without a forwarder in frontends/window/sdl_lazy.cpp or
# chart/cairo_lazy.cpp links its library directly again, and this test says which; a chart
# is still drawn through the forwarders.
# usage: lazy_libs_test.sh path/to/tikko SOURCE_DIR
set -u
TIKKO=$1

if ! command -v ldd >/dev/null 2>&1; then
    echo "SKIP: no ldd"
    exit 77
fi
libs=$(ldd "$TIKKO") || { echo "FAIL: ldd could not read $TIKKO"; exit 1; }
status=0
# what, its libraries and its functions (extended regular expressions)
while read -r what libraries functions; do
    grep -Eq "$libraries" <<<"$libs" || continue
    echo "FAIL: $TIKKO loads $what at start:"
    grep -E "$libraries" <<<"$libs"
    if command -v nm >/dev/null 2>&1; then
        echo "$what functions it takes from the libraries directly:"
        nm -D --undefined-only "$TIKKO" | grep -E " ($functions)" || true
    fi
    status=1
done <<'TABLE'
SDL2 libSDL2 SDL_
cairo libcairo|libfontconfig|libpixman|libX11 cairo_|Fc
TABLE
[ "$status" = 0 ] || exit 1

dir=$(mktemp -d /tmp/tikko-lazy-XXXXXX)
trap 'rm -rf "$dir"' EXIT
printf ' 0:01:00.00  0:01:00.00\r\n 0:00:55.00  0:01:55.00\r\n' >"$dir/LAPS.DAT"
"$TIKKO" --export svg "$dir/LAPS.DAT" --output "$dir/chart.svg" || { echo "FAIL: --export svg: exit $?"; exit 1; }
grep -q '<svg' "$dir/chart.svg" || { echo "FAIL: no SVG in $dir/chart.svg"; exit 1; }
"$TIKKO" --export png "$dir/LAPS.DAT" --output "$dir/chart.png" || { echo "FAIL: --export png: exit $?"; exit 1; }
[ "$(head -c 8 "$dir/chart.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    { echo "FAIL: no PNG in $dir/chart.png"; exit 1; }
echo "lazy libraries test passed: $(wc -l <<<"$libs") libraries at start, a chart drawn as SVG and PNG"
