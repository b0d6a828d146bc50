// An expected picture of the whole screen, built from the layout's own numbers and the font
// glyphs, to hold screen memory against pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/screen.h"
#include "kit/font.h"

struct ScreenModel {
    std::vector<unsigned char> px = std::vector<unsigned char>(ScreenWidth * ScreenHeight, 0);

    bool At(int x, int y) const { return px[y * ScreenWidth + x]; }
    void Set(int x, int y, bool v) {
        if (x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight) px[y * ScreenWidth + x] = v;
    }
    void Fill(int x1, int y1, int x2, int y2, bool v) {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) Set(x, y, v);
    }
    // A pattern no drawing call makes by chance, to see which pixels a call left alone.
    void Checker() {
        for (int y = 0; y < ScreenHeight; y++)
            for (int x = 0; x < ScreenWidth; x++) Set(x, y, (x + y) % 2 == 0);
    }

    static bool GlyphInk(const KitFont* f, unsigned char c, int col, int row) {
        const unsigned char* g = FontGlyph(f, c);
        if (!g) return false;
        int bpr = (f->width + 7) / 8;
        return g[row * bpr + col / 8] & (0x80 >> (col % 8));
    }
    // Text under rule 3 in colour 1: each ink pixel inverts what lies beneath.
    void XorText(int x, int y, int font, const char* s) {
        const KitFont* f = FindFont(font);
        ASSERT_NE(f, nullptr);
        for (int k = 0; s[k]; k++)
            for (int row = 0; row < f->height; row++)
                for (int col = 0; col < f->width; col++)
                    if (GlyphInk(f, s[k], col, row)) {
                        int px_ = x + k * f->width + col, py = y + row;
                        Set(px_, py, !At(px_, py));
                    }
    }
    // Text under rule 8: whole cells, ink in `color`, the rest in the other colour.
    void OpaqueText(int x, int y, int font, int color, const char* s) {
        const KitFont* f = FindFont(font);
        ASSERT_NE(f, nullptr);
        for (int k = 0; s[k]; k++)
            for (int row = 0; row < f->height; row++)
                for (int col = 0; col < f->width; col++)
                    Set(x + k * f->width + col, y + row,
                        GlyphInk(f, s[k], col, row) ? color : !color);
    }

    // Puts the model into screen memory.
    void Load() const {
        for (int y = 0; y < ScreenHeight; y++)
            for (int xb = 0; xb < ScreenStride; xb++) {
                unsigned char b = 0;
                for (int k = 0; k < 8; k++)
                    if (At(xb * 8 + k, y)) b |= 0x80 >> k;
                ScreenStore(y, xb, b);
            }
    }
};

// Compares screen memory with the model and names the first few pixels that differ.
inline testing::AssertionResult ScreenMatches(const ScreenModel& m) {
    std::string diffs;
    int n = 0;
    for (int y = 0; y < ScreenHeight; y++)
        for (int x = 0; x < ScreenWidth; x++)
            if (ScreenPixel(x, y) != m.At(x, y)) {
                if (n < 8)
                    diffs += " (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                             (ScreenPixel(x, y) ? "ink" : "blank") + ";";
                n++;
            }
    if (n == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << n << " pixels differ:" << diffs;
}

// Left columns of the ten key boxes, F1 first; each box is 58 pixels wide, rows 190-199.
constexpr int KeyBoxLeft[10] = {31, 91, 151, 211, 275, 335, 395, 455, 519, 579};

inline void ModelKeyBoxes(ScreenModel& m) {
    for (int left : KeyBoxLeft) m.Fill(left, 190, left + 57, 199, true);
}
