#!/bin/sh
# Regenerates kit/font_*.cpp from the Schumacher Clean fonts of Debian's xfonts-base
# (apt-get install xfonts-base). Only needed to change the fonts; the build uses
# the committed output.
set -e
cd "$(dirname "$0")/.."
SRC=${FONT_DIR:-/usr/share/fonts/X11/misc}
CONV="python3 tools/fontconv.py"
NOTICE="Glyphs copyright 1989 Dale Schumacher; licence in docs/FONTS.md."

# 8 x 8: the 8 x 8 design moved one column left, so that its blank column is the last.
$CONV "$SRC/clR8x8.pcf.gz" --name Font0808 --cell 8x8 --dx -1 --dy 0 \
    --origin "clR8x8.pcf.gz (Schumacher Clean, Debian xfonts-base)" --notice "$NOTICE" -o kit/font_0808.cpp
# 10 x 11: the bold 8 x 10 design centred across, top row on the cell's top row.
$CONV "$SRC/clB8x10.pcf.gz" --name Font0A0B --cell 10x11 --dy 0 \
    --origin "clB8x10.pcf.gz (Schumacher Clean Bold, Debian xfonts-base)" --notice "$NOTICE" -o kit/font_0a0b.cpp
# 16 x 12: the 8 x 13 design doubled across, its mostly blank top row dropped.
$CONV "$SRC/clR8x13.pcf.gz" --name Font100C --cell 16x12 --double --dx -1 --dy -1 --fit \
    --origin "clR8x13.pcf.gz (Schumacher Clean, Debian xfonts-base), doubled" --notice "$NOTICE" -o kit/font_100c.cpp
