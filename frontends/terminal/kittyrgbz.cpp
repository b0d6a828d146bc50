#include "frontends/terminal/kittyrgbz.h"

#include <algorithm>

#include "machine/screen.h"

namespace {

// A copy is at most 258 bytes (86 pixels) and reaches back at most 32,768 (10,922).
constexpr int MaxRun = 86, MaxBack = 32768 / 3;
// Pixels ahead that pick a chain, and how many of a chain are tried.
constexpr int KeyBits = 6, Tries = 16;

struct Bits {
    const uint64_t* w;
    // The 64 pixels from i on, the first in the lowest bit.
    uint64_t At(int i) const {
        const int s = i & 63;
        const uint64_t lo = w[i >> 6] >> s;
        return s ? lo | w[(i >> 6) + 1] << (64 - s) : lo;
    }
    bool Ink(int i) const { return w[i >> 6] >> (i & 63) & 1; }
    // How many pixels from i on equal those from j on, at most `cap`.
    int Same(int j, int i, int cap) const {
        int n = 0;
        while (n < cap) {
            const uint64_t x = At(j + n) ^ At(i + n);
            if (x) return std::min(cap, n + __builtin_ctzll(x));
            n += 64;
        }
        return cap;
    }
};

constexpr unsigned Reversed(int code, int bits) {
    unsigned r = 0;
    for (int k = 0; k < bits; k++) r |= (unsigned)(code >> k & 1) << (bits - 1 - k);
    return r;
}

struct Codes {
    unsigned short code[288];
    unsigned char bits[288];
};

constexpr Codes FixedCodes() {
    Codes c = {};
    for (int s = 0; s < 288; s++) {
        const int code = s < 144 ? 0x30 + s : s < 256 ? 0x190 + s - 144 : s < 280 ? s - 256
                                                                                  : 0xC0 + s - 280;
        c.bits[s] = (unsigned char)(s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8);
        c.code[s] = (unsigned short)Reversed(code, c.bits[s]);
    }
    return c;
}

constexpr Codes SymbolCodes = FixedCodes();

// deflate writes its bits from the lowest up, and Huffman codes from their highest bit.
struct BitOut {
    std::string& out;
    uint64_t acc = 0;
    int n = 0;
    void Put(unsigned v, int bits) {
        acc |= (uint64_t)v << n;
        n += bits;
        while (n >= 8) {
            out += (char)(acc & 0xFF);
            acc >>= 8;
            n -= 8;
        }
    }
    // The fixed code of a literal byte or a length symbol (256 on), bits reversed.
    void Symbol(int s) { Put(SymbolCodes.code[s], SymbolCodes.bits[s]); }
    void Copy(int length, int distance) {
        if (length == 258) {
            Symbol(285);
        } else if (length - 3 < 8) {
            Symbol(257 + length - 3);
        } else {
            const int x = length - 3, e = 31 - __builtin_clz((unsigned)x);
            Symbol(257 + 4 * (e - 1) + (x >> (e - 2) & 3));
            Put((unsigned)x & ((1u << (e - 2)) - 1), e - 2);
        }
        const int x = distance - 1;
        if (x < 4) {
            Put(Reversed(x, 5), 5);
        } else {
            const int e = 31 - __builtin_clz((unsigned)x);
            Put(Reversed(2 * e + (x >> (e - 1) & 1), 5), 5);
            Put((unsigned)x & ((1u << (e - 1)) - 1), e - 1);
        }
    }
    void Flush() {
        if (n) out += (char)(acc & 0xFF);
        acc = 0;
        n = 0;
    }
};

constexpr struct TurnedBytes {
    unsigned char b[256] = {};
    constexpr TurnedBytes() {
        for (int v = 0; v < 256; v++) b[v] = (unsigned char)Reversed(v, 8);
    }
    unsigned char operator[](unsigned v) const { return b[v]; }
} Turned;

// zlib's check of the RGB bytes, a run of pixels of one colour at a time.
struct Adler {
    uint64_t a = 1, b = 0;
    void Run(const unsigned char* c, uint64_t k) {
        constexpr uint64_t M = 65521;
        const uint64_t s = (uint64_t)c[0] + c[1] + c[2], t = 3ull * c[0] + 2ull * c[1] + c[2];
        // A part at a time, short enough that nothing below needs reducing on the way.
        for (uint64_t j; k; k -= j) {
            j = std::min<uint64_t>(k, 4096);
            b = (b + j * 3 * a + j * (j - 1) / 2 * 3 * s + j * t) % M;
            a = (a + j * s) % M;
        }
    }
};

}  // namespace

void KittyRgbZ(std::string& out, KittyDeflate* d, const unsigned char* mem, LcdRect r,
               int scale, const KittyColours& colours) {
    const int width = r.w * scale, n = width * r.h * scale;
    d->bits.assign((size_t)n / 64 + 2, 0);
    uint64_t* w = d->bits.data();
    int at = 0;
    for (int y = r.y; y < r.y + r.h; y++) {
        const unsigned char* line = mem + y * ScreenStride;
        for (int k = 0; k < scale; k++) {
            if (scale == 1) {
                // Eight pixels at a time, their order turned round: the screen keeps its
                // first pixel in a byte's highest bit.
                for (int x = r.x; x < r.x + r.w; x += 8, at += 8) {
                    const int left = std::min(8, r.x + r.w - x);
                    const int b = x >> 3;
                    unsigned v = (unsigned)line[b] << 8 | (b + 1 < ScreenStride ? line[b + 1] : 0);
                    v = v >> (8 - (x & 7)) & 0xFF & (0xFF00u >> left);
                    const uint64_t eight = Turned[v];
                    w[at >> 6] |= eight << (at & 63);
                    if ((at & 63) > 56) w[(at >> 6) + 1] |= eight >> (64 - (at & 63));
                }
                at -= (8 - r.w % 8) % 8;
                continue;
            }
            for (int x = r.x; x < r.x + r.w; x++) {
                if (line[x >> 3] & (0x80 >> (x & 7)))
                    for (int j = 0; j < scale; j++, at++) w[at >> 6] |= 1ull << (at & 63);
                else
                    at += scale;
            }
        }
    }
    const Bits bits = {w};
    const unsigned char* rgb[2] = {colours.back, colours.ink};

    out += '\x78';   // deflate, a window of 32 KB
    out += '\x01';
    BitOut o = {out};
    o.Put(1, 1);   // the last block
    o.Put(1, 2);   // of fixed codes
    d->chain.resize((size_t)n);
    int head[1 << KeyBits];
    std::fill(std::begin(head), std::end(head), -1);
    for (int i = 0; i < n;) {
        const int cap = std::min(MaxRun, n - i);
        int length = 0, back = 0;
        auto tryBack = [&](int dist) {
            if (dist > i || dist > MaxBack || length == cap) return;
            const int l = bits.Same(i - dist, i, cap);
            if (l > length) {
                length = l;
                back = dist;
            }
        };
        // The pixel before and the row above, then those with the same pixels ahead.
        tryBack(1);
        tryBack(width);
        int tries = 0;
        for (int j = head[bits.At(i) & ((1 << KeyBits) - 1)]; j >= 0 && tries < Tries;
             j = d->chain[(size_t)j], tries++)
            tryBack(i - j);
        int step = 1;
        if (length) {
            o.Copy(3 * length, 3 * back);
            step = length;
        } else {
            const unsigned char* c = rgb[bits.Ink(i)];
            for (int k = 0; k < 3; k++) o.Symbol(c[k]);
        }
        for (const int end = i + step; i < end; i++) {
            int& h = head[bits.At(i) & ((1 << KeyBits) - 1)];
            d->chain[(size_t)i] = h;
            h = i;
        }
    }
    o.Symbol(256);
    o.Flush();

    Adler sum;
    for (int i = 0; i < n;) {
        const bool ink = bits.Ink(i);
        int k = 0;
        while (i + k < n) {
            const uint64_t x = ink ? ~bits.At(i + k) : bits.At(i + k);
            if (x) {
                k += __builtin_ctzll(x);
                break;
            }
            k += 64;
        }
        k = std::min(k, n - i);
        sum.Run(rgb[ink], (uint64_t)k);
        i += k;
    }
    for (int s = 24; s >= 0; s -= 8) out += (char)((sum.b << 16 | sum.a) >> s & 0xFF);
}
