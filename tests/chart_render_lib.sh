# The lap charts that the rendering tests draw, and how a rendering is compared with the
# PNG of the same chart. Sourced by chart_render_test.sh and chart_browser_test.sh.
set -u
TIKKO=$(realpath "$1")
failures=0
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

skip() {
    echo "SKIP: $*"
    exit 77
}

need() {
    local t
    for t in "$@"; do
        command -v "$t" >/dev/null 2>&1 || skip "$t is not installed"
    done
}

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Two charts: bars (a short series with a slow lap and a fast one) and an envelope (more
# laps than the plot has columns); each as SVG and PNG, the SVG well-formed XML.
make_charts() {
    python3 - "$WORK" <<'PY'
import sys
def t(h):
    return "%2d:%02d:%02d.%02d" % (h // 360000, h // 6000 % 60, h // 100 % 60, h % 100)
def write(path, laps):
    total, out = 0, []
    for h in laps:
        total = (total + h) % 8640000
        out.append(t(h) + " " + t(total) + "\r\n")
    open(path, "w").write("".join(out))
write(sys.argv[1] + "/bars.dat", [7200, 6900, 7350, 5990, 7100, 9400, 7050])
write(sys.argv[1] + "/envelope.dat",
      [6000 + (k * 7919) % 1500 - (2000 if k > 3000 else 0) for k in range(5000)])
PY
    local c f
    for c in bars envelope; do
        for f in svg png; do
            "$TIKKO" --export $f --output "$WORK/$c.$f" "$WORK/$c.dat" || fail "$c: --export $f"
        done
        xmllint --noout --nonet "$WORK/$c.svg" || fail "$c: the SVG is not well-formed XML"
    done
}

# compare_render NAME RENDERED.png: the rendering of NAME.svg against NAME.png, both
# 1200 x 600: at most 0.5 % of the pixels differ by more than a quarter of the colour
# range, and at most 0.05 % by more than half (edges of glyphs and slopes are smoothed a
# little differently by every renderer).
compare_render() {
    local name=$1 shot=$2 size quarter half
    size=$(identify -format '%wx%h' "$shot" 2>/dev/null)
    [ "$size" = 1200x600 ] || { fail "$name: the rendering is ${size:-no picture}, not 1200x600"; return; }
    quarter=$(compare -metric AE -fuzz 25% "$WORK/$name.png" "$shot" null: 2>&1)
    half=$(compare -metric AE -fuzz 50% "$WORK/$name.png" "$shot" null: 2>&1)
    if [ "${quarter%%[!0-9]*}" != "$quarter" ] || [ "$quarter" -gt 3600 ] ||
       [ "${half%%[!0-9]*}" != "$half" ] || [ "$half" -gt 360 ]; then
        fail "$name: $quarter pixels differ by more than 25 %, $half by more than 50 % (at most 3600 and 360)"
    else
        echo "ok: $name: $quarter pixels differ by more than 25 %, $half by more than 50 %"
    fi
}
