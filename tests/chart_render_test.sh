#!/usr/bin/env bash
# The lap chart's SVG rendered by librsvg (rsvg-convert) at the PNG's size and compared
# with the PNG of the same chart: one drawing, two outputs.
# usage: chart_render_test.sh path/to/tikko SOURCE_DIR
. "$2/tests/chart_render_lib.sh"
need rsvg-convert xmllint compare identify python3

make_charts
for c in bars envelope; do
    rsvg-convert --width 1200 --height 600 --background-color white -o "$WORK/$c.rsvg.png" "$WORK/$c.svg" ||
        fail "$c: rsvg-convert failed"
    compare_render "$c" "$WORK/$c.rsvg.png"
done
[ "$failures" = 0 ]
