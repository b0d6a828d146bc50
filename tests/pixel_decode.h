// Reads the terminal text of the pixel views back into pixels: a small terminal that knows
// cursor moves (CSI row ; col H), sixel images and the kitty graphics commands the views
// send, and a PNG decoder of its own (zlib only inflates). Each decoder checks what it
// reads and reports the first thing it does not understand.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// A picture: -1 for a pixel nothing painted, else 0xRRGGBB.
struct Pixels {
    int width = 0, height = 0;
    std::vector<int32_t> px;
    Pixels() = default;
    // Every pixel starts at -1, so whatever is never set later still reads as unpainted.
    Pixels(int w, int h) : width(w), height(h), px((size_t)w * h, -1) {}
    // Rows lie one after another: in a picture 10 wide, pixel (3, 2) is px[23]. Neither this nor
    // set checks its arguments, so callers must keep them inside the picture.
    int32_t at(int x, int y) const { return px[(size_t)y * width + x]; }
    void set(int x, int y, int32_t v) { px[(size_t)y * width + x] = v; }
};

// Takes the highest byte first, as PNG stores its numbers: 00 00 02 80 gives 640. The casts keep a
// byte of 0x80 or more from being sign-extended over the higher ones. The string must hold four
// bytes from `at` on.
inline uint32_t Be32(const std::string& s, size_t at) {
    return (uint32_t)(unsigned char)s[at] << 24 | (uint32_t)(unsigned char)s[at + 1] << 16 |
           (uint32_t)(unsigned char)s[at + 2] << 8 | (unsigned char)s[at + 3];
}

// A one-bit or eight-bit palette PNG. False with `why` for anything else or any damage.
inline bool DecodePng(const std::string& png, Pixels* out, std::string* why) {
    static const char sig[] = "\x89PNG\r\n\x1a\n";
    // The comma stores the message and then yields false, so each failure is a single statement;
    // the other errors use the same form.
    if (png.compare(0, 8, sig, 8) != 0) return *why = "no PNG signature", false;
    size_t at = 8;
    uint32_t w = 0, h = 0;
    int depth = 0;
    std::vector<int32_t> palette;
    std::string idat;
    bool end = false;
    while (!end) {
        // Length, type and CRC take 4 bytes each, so 12 is the smallest chunk. Checking this first
        // keeps the reads of length and type inside the string.
        if (at + 12 > png.size()) return *why = "PNG cut off", false;
        const uint32_t len = Be32(png, at);
        const std::string type = png.substr(at + 4, 4);
        if (at + 12 + len > png.size()) return *why = "PNG chunk cut off", false;
        const std::string data = png.substr(at + 8, len);
        // The CRC covers type and data but not the length. The inner call does the type, and the
        // outer one goes on from its result over the data.
        const uint32_t crc = (uint32_t)crc32(
            crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), 4),
            reinterpret_cast<const Bytef*>(data.data()), len);
        if (crc != Be32(png, at + 8 + len)) return *why = "bad CRC in " + type, false;
        at += 12 + len;
        if (type == "IHDR") {
            w = Be32(data, 0);
            h = Be32(data, 4);
            depth = (unsigned char)data[8];
            // Colour type 3 is the palette kind, and byte 12 is the interlace method. The row
            // arithmetic below relies on both and on one of these two depths.
            if (data[9] != 3 || data[12] != 0 || (depth != 1 && depth != 8))
                return *why = "not a non-interlaced palette PNG", false;
        } else if (type == "PLTE") {
            for (size_t k = 0; k + 2 < data.size(); k += 3)
                palette.push_back((unsigned char)data[k] << 16 | (unsigned char)data[k + 1] << 8 |
                                  (unsigned char)data[k + 2]);
        } else if (type == "IDAT") {
            // The IDAT chunks together carry one zlib stream, which may be split anywhere, so they
            // are joined before inflating.
            idat += data;
        } else if (type == "IEND") {
            end = true;
        }
    }
    if (at != png.size()) return *why = "bytes after IEND", false;
    // Rows are padded to whole bytes: 10 pixels of one bit take 2 bytes. In `raw` each row also
    // has its filter byte in front, hence stride + 1.
    const size_t stride = depth == 1 ? (w + 7) / 8 : w;
    std::string raw((stride + 1) * h, '\0');
    uLongf rawLen = raw.size();
    // rawLen goes in as the room and comes back as the bytes written. Too much data makes
    // uncompress fail, and too little shows in the comparison.
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLen,
                   reinterpret_cast<const Bytef*>(idat.data()), idat.size()) != Z_OK ||
        rawLen != raw.size())
        return *why = "IDAT does not inflate to the picture's size", false;
    *out = Pixels((int)w, (int)h);
    // The row above the first counts as zeros, which the filters that look upwards need.
    std::vector<unsigned char> prev(stride, 0), line(stride);
    for (uint32_t y = 0; y < h; y++) {
        const unsigned char filter = (unsigned char)raw[y * (stride + 1)];
        for (size_t i = 0; i < stride; i++) {
            // Left, above and above left, as bytes already unfiltered. A pixel is never more than
            // one byte here, so the left neighbour is one byte back at both depths; outside the
            // picture it is 0.
            const int a = i ? line[i - 1] : 0, b = prev[i], c = i ? prev[i - 1] : 0;
            int v = (unsigned char)raw[y * (stride + 1) + 1 + i];
            switch (filter) {
            case 0: break;
            case 1: v += a; break;
            case 2: v += b; break;
            case 3: v += (a + b) / 2; break;
            case 4: {
                // The Paeth predictor takes the neighbour nearest to a + b - c, with ties going to
                // a, then b. For a = 10, b = 20, c = 12 the estimate is 18, the distances are 8, 2
                // and 6, and b is added.
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b),
                          pc = std::abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: return *why = "unknown PNG filter", false;
            }
            // Filter sums count modulo 256, so the cast is part of the decoding: 200 + 100 gives
            // 44.
            line[i] = (unsigned char)v;
        }
        for (uint32_t x = 0; x < w; x++) {
            // One-bit pixels start at the high bit: x = 10 is bit 5 of byte 1.
            const unsigned idx = depth == 1 ? (line[x / 8] >> (7 - x % 8)) & 1 : line[x];
            if (idx >= palette.size()) return *why = "colour outside the palette", false;
            out->set((int)x, (int)y, palette[idx]);
        }
        prev = line;
    }
    return true;
}

// RGB bytes, `w` x `h`, in the zlib format.
inline bool DecodeRgbZ(const std::string& z, int w, int h, Pixels* out, std::string* why) {
    if (w <= 0 || h <= 0) return *why = "RGB without its size", false;
    // The spare byte lets a stream that is one byte too long inflate and be caught by its length;
    // a longer one makes uncompress fail.
    std::string raw((size_t)w * h * 3 + 1, '\0');
    uLongf len = raw.size();
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &len,
                   reinterpret_cast<const Bytef*>(z.data()), z.size()) != Z_OK ||
        len != (uLongf)w * h * 3)
        return *why = "RGB does not inflate to its size", false;
    *out = Pixels(w, h);
    for (int i = 0; i < w * h; i++)
        out->px[(size_t)i] = (unsigned char)raw[3 * i] << 16 |
                             (unsigned char)raw[3 * i + 1] << 8 | (unsigned char)raw[3 * i + 2];
    return true;
}

// Sets *ok to false for a length that is not a multiple of 4 or a character outside the alphabet,
// but still returns what it could decode. Padding adds no bits: "QUI=" gives 18 bits, of which two
// bytes, "AB", come out and the last two bits are dropped.
inline std::string Base64Decode(const std::string& s, bool* ok) {
    std::string out;
    unsigned v = 0;
    int bits = 0;
    *ok = s.size() % 4 == 0;
    for (char c : s) {
        int d;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '+') d = 62;
        else if (c == '/') d = 63;
        else if (c == '=') continue;
        else {
            *ok = false;
            continue;
        }
        // Only the low `bits` bits of v are still waiting. Older ones move up and fall off the
        // unsigned value, so v never needs clearing.
        v = v << 6 | (unsigned)d;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += (char)(v >> bits & 0xFF);
        }
    }
    return out;
}

// The screen of a terminal with cells of `cellW` x `cellH` pixels: text is not drawn,
// pictures are; the kitty image is kept apart and laid over the screen by Composite.
// A sixel picture paints its set bits over what is there (xterm, foot), or, where
// `sixelTakesCells` is set, takes over every cell that the pixels it paints reach, those it
// does not paint showing the background (-1), as mlterm does.
struct PixelTerminal {
    int cols, rows, cellW, cellH;
    bool sixelTakesCells = false;
    Pixels screen;
    // The cursor's cell, counted from 0, while the cursor sequence counts from 1. Both kinds of
    // picture are placed from it.
    int row = 0, col = 0;
    std::string error;   // the first thing this terminal did not understand

    // `col` and `row` are the cursor's cell when the picture was placed, and `dx` and `dy` a
    // further offset in pixels inside that cell.
    struct KittyImage {
        Pixels pic;
        bool placed = false;
        int col = 0, row = 0, dx = 0, dy = 0;
    };
    // Keyed by the text of the i key, exactly as it was sent.
    std::map<std::string, KittyImage> images;
    // A kitty command in parts (m=1) waits here for its last part.
    std::map<std::string, std::string> pendingKeys;
    std::string pendingData;
    bool pending = false;
    int commands = 0;     // kitty commands (of all their parts) and sixel images read
    int maxPart = 0;      // the longest payload of one part

    PixelTerminal(int c, int r, int cw, int ch)
        : cols(c), rows(r), cellW(cw), cellH(ch), screen(c * cw, r * ch) {}

    // Keeps the first message only, since later ones may just follow from it. Returning void lets
    // callers write `return Fail(...)`.
    void Fail(const std::string& what) {
        if (error.empty()) error = what;
    }

    // The screen with the placed kitty images on top.
    Pixels Composite() const {
        // Works on a copy, so kitty pixels never get into `screen`, where sixels and clearing act.
        // Parts past the right or bottom edge are cut off.
        Pixels p = screen;
        for (const auto& [id, img] : images) {
            if (!img.placed) continue;
            const int x0 = img.col * cellW + img.dx, y0 = img.row * cellH + img.dy;
            for (int y = 0; y < img.pic.height; y++)
                for (int x = 0; x < img.pic.width; x++)
                    if (x0 + x < p.width && y0 + y < p.height)
                        p.set(x0 + x, y0 + y, img.pic.at(x, y));
        }
        return p;
    }

    // Each handler gets the index after the introducer and returns the one after its sequence. A
    // sequence must lie whole within one call; only a kitty picture in several commands may go on
    // in the next, through the pending fields. Reading stops at the first error.
    void Feed(const std::string& s) {
        size_t i = 0;
        while (i < s.size()) {
            if (s[i] != '\x1b') {
                Fail("a character outside any sequence: " + s.substr(i, 8));
                return;
            }
            if (s.compare(i, 2, "\x1b[") == 0) {
                i = Csi(s, i + 2);
            } else if (s.compare(i, 3, "\x1bP0") == 0 || s.compare(i, 3, "\x1bPq") == 0) {
                // Skips only ESC P, so that Sixel still sees the 0 or the q that was matched.
                i = Sixel(s, i + 2);
            } else if (s.compare(i, 3, "\x1b_G") == 0) {
                i = Kitty(s, i + 3);
            } else {
                Fail("unknown sequence: " + s.substr(i, 8));
                return;
            }
            if (!error.empty()) return;
        }
    }

    size_t Csi(const std::string& s, size_t i) {
        std::string params;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';' || s[i] == '?'))
            params += s[i++];
        if (i >= s.size()) {
            Fail("CSI cut off");
            return i;
        }
        const char final = s[i++];
        if (final == 'H') {
            // sscanf leaves a missing number alone, so a bare H goes to the top left cell, while
            // "5;3" gives row 4, col 2.
            int r = 1, c = 1;
            std::sscanf(params.c_str(), "%d;%d", &r, &c);
            row = r - 1;
            col = c - 1;
        } else if (final == 'J' && params == "2") {
            // Kitty pictures stay, as they live in `images`.
            screen = Pixels(screen.width, screen.height);   // clearing takes sixels away
        } else if ((final == 'h' || final == 'l') && params == "?2026") {
        } else {
            Fail("unknown CSI " + params + final);
        }
        return i;
    }

    // Leaves *i at the first character that is no digit. Without digits it returns 0 and does not
    // move, so callers step over separators themselves.
    static int Number(const std::string& s, size_t* i) {
        int v = 0;
        while (*i < s.size() && s[*i] >= '0' && s[*i] <= '9') v = v * 10 + (s[(*i)++] - '0');
        return v;
    }

    // A sixel image at the cursor's cell, as xterm draws one with P2 = 1: only the sixels'
    // set bits paint. Painting outside the raster attributes' size is an error.
    size_t Sixel(const std::string& s, size_t i) {
        commands++;
        std::vector<int> p;
        while (i < s.size() && s[i] != 'q') {
            if (s[i] == ';') i++;
            else p.push_back(Number(s, &i));
        }
        if (p.size() < 2 || p[1] != 1) Fail("the sixel image is not transparent (P2 = 1)");
        i++;
        // The registers last for this image only, so each image must define the colours it uses.
        std::map<int, int32_t> reg;
        // -2 means no colour chosen yet; -1 is taken by unpainted pixels. The raster size starts
        // at -1, so painting before it is given fails too.
        int32_t colour = -2;
        int x = 0, y = 0, rw = -1, rh = -1;
        const int x0 = col * cellW, y0 = row * cellH;
        // What the picture paints, laid on the screen when it ends.
        Pixels picture(screen.width, screen.height);
        int right = 0, bottom = 0;   // past the last pixel painted
        // Paints one sixel `n` times, moving x along. The character less '?' is six bits, the
        // lowest at the top: 'B' gives 3, the upper two pixels of the column.
        auto paint = [&](char c, int n) {
            if (c < '?' || c > '~') return Fail(std::string("not a sixel: ") + c);
            const int bits = c - '?';
            for (int k = 0; k < n; k++, x++)
                for (int b = 0; b < 6; b++) {
                    // Unset bits are skipped before the checks. With a raster height of 200 the
                    // last band starts at 198, and only its upper two bits may be set.
                    if (!(bits >> b & 1)) continue;
                    if (colour == -2) return Fail("painted before a colour was chosen");
                    if (x >= rw || y + b >= rh) return Fail("painted outside the raster size");
                    if (x0 + x >= screen.width || y0 + y + b >= screen.height)
                        return Fail("painted outside the screen");
                    picture.set(x0 + x, y0 + y + b, colour);
                    right = std::max(right, x + 1);
                    bottom = std::max(bottom, y + b + 1);
                }
        };
        auto lay = [&] {
            // Clearing must come before the copying below, or it would wipe the new picture. The
            // ends are rounded up to whole cells: x0 = 16 and right = 13 with cells 8 wide clear
            // up to 32. A picture that painted nothing clears nothing.
            if (sixelTakesCells && right > 0) {
                const int c1 = (x0 + right + cellW - 1) / cellW * cellW;
                const int r1 = (y0 + bottom + cellH - 1) / cellH * cellH;
                for (int py = y0; py < std::min(r1, screen.height); py++)
                    for (int px = x0; px < std::min(c1, screen.width); px++)
                        screen.set(px, py, -1);
            }
            for (int py = 0; py < screen.height; py++)
                for (int px = 0; px < screen.width; px++)
                    if (picture.at(px, py) != -1) screen.set(px, py, picture.at(px, py));
        };
        while (error.empty()) {
            if (i >= s.size()) {
                Fail("sixel image cut off");
                break;
            }
            const char c = s[i];
            if (c == '\x1b') {
                if (s.compare(i, 2, "\x1b\\") != 0) Fail("sixel image not ended by ST");
                lay();
                return i + 2;
            }
            i++;
            if (c == '"') {
                // The first two numbers, the pixel's aspect ratio, are read and dropped; the size
                // follows.
                Number(s, &i), i++, Number(s, &i), i++;
                rw = Number(s, &i);
                i++;
                rh = Number(s, &i);
            } else if (c == '#') {
                const int n = Number(s, &i);
                // With a semicolon the register is defined, without one it is chosen. Defining
                // does not choose, so a colour must be named again before painting.
                if (i < s.size() && s[i] == ';') {
                    i++;
                    // RGB in percent (2), or in bytes (3): kept as given.
                    const int form = Number(s, &i);
                    if (form != 2 && form != 3) Fail("a colour not given in RGB");
                    int rgb[3];
                    for (int& v : rgb) {
                        i++;
                        v = Number(s, &i);
                        if (v > (form == 2 ? 100 : 255)) Fail("a colour out of range");
                    }
                    // Percentages are not scaled to bytes: 62;68;56 becomes 0x3E4438. Expected
                    // colours must therefore be in the same units.
                    reg[n] = rgb[0] << 16 | rgb[1] << 8 | rgb[2];
                } else if (!reg.count(n)) {
                    Fail("an undefined colour chosen");
                } else {
                    colour = reg[n];
                }
            } else if (c == '!') {
                const int n = Number(s, &i);
                paint(s[i++], n);
            } else if (c == '$') {
                // Back to the left edge of the same band, so that another colour can fill in its
                // own pixels.
                x = 0;
            } else if (c == '-') {
                x = 0;
                y += 6;
            } else {
                paint(c, 1);
            }
        }
        return i;
    }

    size_t Kitty(const std::string& s, size_t i) {
        const size_t end = s.find("\x1b\\", i);
        if (end == std::string::npos) {
            Fail("kitty command not ended by ST");
            return s.size();
        }
        const std::string body = s.substr(i, end - i);
        const size_t semi = body.find(';');
        const std::string keyText = body.substr(0, semi);
        const std::string payload = semi == std::string::npos ? "" : body.substr(semi + 1);
        std::map<std::string, std::string> keys;
        // The <= lets an empty key text go through once, so it is reported as a key without value.
        for (size_t k = 0; k <= keyText.size();) {
            size_t comma = keyText.find(',', k);
            if (comma == std::string::npos) comma = keyText.size();
            const std::string kv = keyText.substr(k, comma - k);
            const size_t eq = kv.find('=');
            if (eq == std::string::npos) Fail("kitty key without value: " + kv);
            else keys[kv.substr(0, eq)] = kv.substr(eq + 1);
            k = comma + 1;
        }
        if ((int)payload.size() > maxPart) maxPart = (int)payload.size();
        if (payload.size() > 4096) Fail("a part of more than 4096 characters");
        if (!keys.count("q")) Fail("a part without q, which the terminal would answer");
        const bool more = keys.count("m") && keys["m"] == "1";
        if (pending) {
            // Later parts: only m, q, and a=f for frames.
            for (const auto& [k, v] : keys)
                if (k != "m" && k != "q" && !(k == "a" && v == "f"))
                    Fail("a later part with the key " + k);
            // For a frame every later part must repeat the a key, and for any other action none
            // may.
            if ((pendingKeys["a"] == "f") != (keys.count("a") == 1))
                Fail("a frame's later part without a=f, or another's with it");
        } else {
            // The first part's keys hold for the whole picture; later parts only add payload.
            pendingKeys = keys;
            pendingData.clear();
        }
        // Four characters make three whole bytes, so only the last part may end elsewhere.
        if (payload.size() % 4 && more) Fail("a part not a multiple of 4 characters");
        pendingData += payload;
        pending = more;
        if (!more) Command(pendingKeys, pendingData);
        return end + 2;
    }

    // Runs once for a whole command, after its last part. The map is not const because k["x"] adds
    // an empty text for a missing key, which atoi then reads as 0.
    void Command(std::map<std::string, std::string>& k, const std::string& data) {
        commands++;
        const std::string a = k["a"];
        if (a == "d") {
            if (k["d"] != "I" && k["d"] != "i") return Fail("a delete other than by id");
            // Takes picture and placement away together; an id that is not there is no error.
            images.erase(k["i"]);
            return;
        }
        bool ok;
        const std::string bytes = Base64Decode(data, &ok);
        if (!ok) return Fail("bad base64");
        Pixels pic;
        std::string why;
        if (k["f"] == "100") {
            if (!DecodePng(bytes, &pic, &why)) return Fail(why);
        } else if (k["f"] == "24" && k["o"] == "z") {
            if (!DecodeRgbZ(bytes, std::atoi(k["s"].c_str()), std::atoi(k["v"].c_str()), &pic,
                            &why))
                return Fail(why);
        } else {
            return Fail("a picture neither PNG nor RGB through zlib");
        }
        if (a == "T") {
            if (k["C"] != "1") Fail("a placement that moves the cursor");
            // Makes the image, or replaces the one with this id. It is placed at the cursor, so
            // the cursor move must come before the command.
            KittyImage& img = images[k["i"]];
            img.pic = pic;
            img.placed = true;
            img.col = col;
            img.row = row;
            img.dx = std::atoi(k["X"].c_str());
            img.dy = std::atoi(k["Y"].c_str());
            if (img.dx >= cellW || img.dy >= cellH) Fail("an offset not inside the cell");
        } else if (a == "f") {
            if (!images.count(k["i"])) return Fail("an edit of an image not there");
            // X means something else here than in a placement: for a frame, 1 replaces the pixels
            // instead of blending them, while for a=T it is the offset in the cell.
            if (k["r"] != "1" || k["X"] != "1") return Fail("an edit not replacing the root frame");
            // A reference, so the edit changes the stored picture in place, and the image keeps
            // its cell and offset.
            Pixels& base = images[k["i"]].pic;
            const int x0 = std::atoi(k["x"].c_str()), y0 = std::atoi(k["y"].c_str());
            if (std::atoi(k["s"].c_str()) != pic.width || std::atoi(k["v"].c_str()) != pic.height)
                return Fail("an edit whose s and v are not its picture's size");
            if (x0 + pic.width > base.width || y0 + pic.height > base.height)
                return Fail("an edit outside the image");
            for (int y = 0; y < pic.height; y++)
                for (int x = 0; x < pic.width; x++) base.set(x0 + x, y0 + y, pic.at(x, y));
        } else {
            Fail("unknown kitty action " + a);
        }
    }
};
