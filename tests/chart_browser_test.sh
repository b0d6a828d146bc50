#!/usr/bin/env bash
# The lap chart's SVG opened in a real browser (chromium, headless), its screenshot at the
# PNG's size compared with the PNG of the same chart. Skipped where there is no chromium.
# usage: chart_browser_test.sh path/to/tikko SOURCE_DIR
. "$2/tests/chart_render_lib.sh"
browser=$(command -v chromium || command -v chromium-browser) || skip "chromium is not installed"
need xmllint compare identify python3 timeout

make_charts
for c in bars envelope; do
    # The screenshot is taken once the page has loaded; the timeout only ends a browser
    # that hangs.
    HOME=$WORK XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache \
        timeout 120 "$browser" --headless=new --no-sandbox --disable-gpu --hide-scrollbars \
        --no-first-run --user-data-dir="$WORK/profile" --window-size=1200,600 \
        --screenshot="$WORK/$c.browser.png" "file://$WORK/$c.svg" >"$WORK/browser.log" 2>&1 ||
        { cat "$WORK/browser.log"; fail "$c: chromium failed"; continue; }
    compare_render "$c" "$WORK/$c.browser.png"
done
[ "$failures" = 0 ]
