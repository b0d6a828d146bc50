#include "frontends/terminal/kittyimg.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "machine/screen.h"

namespace {

void Collect(png_structp png, png_bytep data, png_size_t n) {
    static_cast<std::string*>(png_get_io_ptr(png))->append((const char*)data, n);
}

void NoFlush(png_structp) {}

// One LCD row of the rectangle widened `scale` times, one bit a pixel, high bit first.
void WidenRow(const unsigned char* row, LcdRect r, int scale, unsigned char* out, int outBytes) {
    std::memset(out, 0, (size_t)outBytes);
    int bit = 0;
    for (int x = r.x; x < r.x + r.w; x++) {
        const bool ink = row[x >> 3] & (0x80 >> (x & 7));
        for (int k = 0; k < scale; k++, bit++)
            if (ink) out[bit >> 3] |= (unsigned char)(0x80 >> (bit & 7));
    }
}

constexpr char Base64Digits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

void AppendBase64(std::string& out, const unsigned char* p, size_t n) {
    const size_t at = out.size();
    out.resize(at + (n + 2) / 3 * 4);
    char* o = out.data() + at;
    for (size_t i = 0; i < n; i += 3, o += 4) {
        const unsigned v = (unsigned)p[i] << 16 | (i + 1 < n ? (unsigned)p[i + 1] << 8 : 0) |
                           (i + 2 < n ? p[i + 2] : 0);
        o[0] = Base64Digits[v >> 18 & 63];
        o[1] = Base64Digits[v >> 12 & 63];
        o[2] = i + 1 < n ? Base64Digits[v >> 6 & 63] : '=';
        o[3] = i + 2 < n ? Base64Digits[v & 63] : '=';
    }
}

}  // namespace

void KittyPng(std::string& out, const unsigned char* mem, LcdRect r, int scale,
              const KittyColours& colours) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const size_t start = out.size();
    const int width = r.w * scale, rowBytes = (width + 7) / 8;
    std::vector<unsigned char> line((size_t)rowBytes);
    if (!info || setjmp(png_jmpbuf(png))) {
        // libpng failed (out of memory): no picture rather than half of one.
        out.resize(start);
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return;
    }
    png_set_write_fn(png, &out, Collect, NoFlush);
    png_set_IHDR(png, info, (png_uint_32)width, (png_uint_32)(r.h * scale), 1,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color palette[2] = {{colours.back[0], colours.back[1], colours.back[2]},
                            {colours.ink[0], colours.ink[1], colours.ink[2]}};
    png_set_PLTE(png, info, palette, 2);
    // Two colours in long runs: filters gain nothing, and the fastest level packs them
    // nearly as well as the best.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = r.y; y < r.y + r.h; y++) {
        WidenRow(mem + y * ScreenStride, r, scale, line.data(), rowBytes);
        for (int k = 0; k < scale; k++) png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

bool KittyRgbZSmaller(long pixels) {
    // Measured on the running watch's screen: our RGB deflate is a third of the PNG's
    // bytes at 120 pixels, even with it at 2,000 in bytes and time, and the PNG wins above
    // (4,000 pixels: 173 bytes and 7.6 us against 151 and 6.6 us; the whole LCD: 4,982
    // bytes and 239 us against 2,213 and 141).
    return pixels <= 2000;
}

void KittyCommand(std::string& out, const std::string& keys, int q, bool frame,
                  const std::string& data) {
    // 4096 base64 characters a part: 3072 bytes of data.
    constexpr size_t PartBytes = 3072;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data());
    size_t done = 0;
    do {
        const size_t n = std::min(PartBytes, data.size() - done);
        const bool more = done + n < data.size();
        out += "\x1b_G";
        if (done == 0) {
            out += keys;
            out += ',';
        } else if (frame) {
            out += "a=f,";
        }
        out += "q=";
        out += (char)('0' + q);
        if (more || done > 0) out += more ? ",m=1" : ",m=0";
        out += ';';
        AppendBase64(out, p + done, n);
        out += "\x1b\\";
        done += n;
    } while (done < data.size());
}
