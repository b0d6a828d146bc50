#include "kit/plot.h"

#include <cstdint>
#include <cstring>

#include "machine/screen.h"
#include "kit/kit.h"

namespace {

// The drawing rules on one byte `b`, with `colour` all ones for colour 1; the same on the
// bytes of a wider word, as the rules work bit by bit.
template <typename T>
inline T Combine(T b, T mask, T ink, T colour, int rule) {
    ink &= mask;
    switch (rule) {
    case RULE_XOR:
        return b ^ (ink & colour);
    case RULE_TEXT:
        return (b & ~mask) | (ink & colour) | (mask & ~ink & ~colour);
    default:
        return (b & ~ink) | (ink & colour);
    }
}

unsigned char Colour() {
    return KitState.sh_color ? 0xFF : 0x00;
}

}  // namespace

void PlotByte(int y, int xbyte, unsigned char mask, unsigned char ink, int rule) {
    if (y < 0 || y >= ScreenHeight || xbyte < 0 || xbyte >= ScreenStride || mask == 0) return;
    ScreenStore(y, xbyte, Combine<unsigned char>(ScreenMem[y * ScreenStride + xbyte], mask, ink, Colour(), rule));
}

void PlotSpan(int y, int x0, int x1, unsigned char pattern, int rule) {
    if (y < 0 || y >= ScreenHeight) return;
    if (x0 > x1) { int t = x0; x0 = x1; x1 = t; }
    if (x1 < 0 || x0 >= ScreenWidth) return;
    if (x0 < 0) x0 = 0;
    if (x1 >= ScreenWidth) x1 = ScreenWidth - 1;
    for (int xb = x0 >> 3; xb <= x1 >> 3; ++xb) {
        unsigned char mask = 0xFF;
        // Pixels 3 to 12 give masks 0x1F and 0xF8; a run within one byte gets both trims.
        if (xb == x0 >> 3) mask &= 0xFF >> (x0 & 7);
        if (xb == x1 >> 3) mask &= 0xFF << (7 - (x1 & 7));
        PlotByte(y, xb, mask, pattern, rule);
    }
}

void PlotBits(int y, int x, unsigned long bits, int width, int rule) {
    if (y < 0 || y >= ScreenHeight || width <= 0) return;
    if (x <= -width || x >= ScreenWidth) return;
    // Place the run in a 32-bit window that starts at the byte holding x.
    const int xb = x >> 3;   // floor, also for negative x
    const int shift = x - xb * 8;
    const unsigned long widthMask = ((1UL << width) - 1) << (24 - width);
    unsigned long mask32 = (widthMask << 8) >> shift;
    unsigned long ink32 = ((bits & widthMask) << 8) >> shift;
    // A glyph's row at a time: the colour is read once, not for each of its bytes.
    const unsigned char colour = Colour();
    for (int k = 0; k < 4; ++k) {
        const int sh = 24 - 8 * k;
        const unsigned char m = (mask32 >> sh) & 0xFF;
        if (!m || xb + k < 0 || xb + k >= ScreenStride) continue;
        ScreenStore(y, xb + k, Combine<unsigned char>(ScreenMem[y * ScreenStride + xb + k], m,
                                       (ink32 >> sh) & 0xFF, colour, rule));
    }
}

namespace {

template <int Rule>
bool CombineRow(unsigned char* row, const unsigned char* mask, const unsigned char* ink, int n,
                unsigned char colour) {
    // A byte outside the mask combines to itself under every rule, so none is skipped:
    // eight at a time, then the rest.
    const uint64_t colour8 = colour ? ~(uint64_t)0 : 0;
    uint64_t changed = 0;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t b, m, k;
        std::memcpy(&b, row + i, 8);
        std::memcpy(&m, mask + i, 8);
        std::memcpy(&k, ink + i, 8);
        const uint64_t v = Combine<uint64_t>(b, m, k, colour8, Rule);
        changed |= v ^ b;
        std::memcpy(row + i, &v, 8);
    }
    for (; i < n; ++i) {
        const unsigned char v = Combine<unsigned char>(row[i], mask[i], ink[i], colour, Rule);
        changed |= v ^ row[i];
        row[i] = v;
    }
    return changed != 0;
}

}  // namespace

void PlotRow(int y, int xbyte, const unsigned char* mask, const unsigned char* ink, int n,
             int rule) {
    if (y < 0 || y >= ScreenHeight) return;
    if (xbyte < 0) {
        mask -= xbyte;
        ink -= xbyte;
        n += xbyte;
        xbyte = 0;
    }
    if (n > ScreenStride - xbyte) n = ScreenStride - xbyte;
    if (n <= 0) return;
    unsigned char* row = ScreenMem + y * ScreenStride + xbyte;
    const unsigned char colour = Colour();
    // The rule chosen once for the row, not for each byte.
    const bool changed =
        rule == RULE_XOR    ? CombineRow<RULE_XOR>(row, mask, ink, n, colour)
        : rule == RULE_TEXT ? CombineRow<RULE_TEXT>(row, mask, ink, n, colour)
                            : CombineRow<RULE_REPLACE>(row, mask, ink, n, colour);
    if (changed) ScreenRowVersion[y] = ++ScreenVersion;
}

int ShapeRule() {
    return KitState.sh_rule == RULE_TEXT ? (int)RULE_REPLACE : (int)KitState.sh_rule;
}
