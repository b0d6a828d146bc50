// The LCD as one image of the kitty graphics protocol. The first frame sends and places
// the whole picture; after it each changed rectangle edits the image in place (a=f on its
// root frame), so that the terminal keeps one image and one placement. A terminal known to
// ignore the edits (Konsole), or one that refuses them (Ghostty has none), gets the whole
// picture again under one id and placement instead, which replaces it.
#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "frontends/terminal/kittyimg.h"
#include "frontends/terminal/pixel_view.h"
#include "frontends/terminal/view.h"

namespace {

void AppendNumber(std::string& out, int n) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

// The pixels of `r` in screen memory, row by row, the bytes at its edges cut to it.
void RectPixels(const unsigned char* mem, LcdRect r, std::string* out) {
    out->clear();
    const int b0 = r.x >> 3, b1 = (r.x + r.w - 1) >> 3;
    const unsigned char first = (unsigned char)(0xFF >> (r.x & 7));
    const unsigned char last = (unsigned char)(0xFF << (7 - ((r.x + r.w - 1) & 7)));
    for (int y = r.y; y < r.y + r.h; y++) {
        const unsigned char* row = mem + y * ScreenStride;
        const size_t at = out->size();
        out->append((const char*)row + b0, (size_t)(b1 - b0 + 1));
        (*out)[at] = (char)((unsigned char)(*out)[at] & first);
        (*out)[out->size() - 1] = (char)((unsigned char)out->back() & last);
    }
}

uint64_t Hash(LcdRect r, const std::string& pixels) {
    uint64_t h = 14695981039346656037ull;
    auto mix = [&](unsigned v) { h = (h ^ v) * 1099511628211ull; };
    for (int v : {r.x, r.y, r.w, r.h}) mix((unsigned)v);
    for (char c : pixels) mix((unsigned char)c);
    return h;
}

// Ours alone on the alternate screen; any numbers will do. The second is for whole
// pictures, after the terminal refused the edits.
constexpr long EditedImage = 1749, ResentImage = 1750;

struct KittyTermView : PixelTermView {
    KittyColours colours;
    bool resend = false;    // whole pictures: the terminal has no edits
    bool refused = false;   // it refused an edit: resend from the next Begin on
    std::string imageId = std::to_string(EditedImage);
    std::string data;   // the picture of one command
    std::string keys;   // and its keys
    KittyDeflate deflate;
    // Edits sent before, by their rectangle and its pixels: a running watch shows the same
    // few digits at the same places over and over, and an edit found here goes again as
    // it went, without encoding it anew. Emptied at Begin, where scale and colours change.
    struct SentEdit {
        LcdRect r;
        std::string pixels, command;
    };
    static constexpr size_t SentSlots = 256;
    std::vector<SentEdit> sent;
    std::string pixels;

    using PixelTermView::PixelTermView;

    const char* Name() const override { return "kitty"; }

    void Begin(const TermSize& size) override {
        PixelTermView::Begin(size);
        PixelColours(colours.back, colours.ink);
        resend = refused || !look.drawing.kittyEdits;
        imageId = std::to_string(resend ? ResentImage : EditedImage);
        sent.assign(SentSlots, SentEdit());
    }

    void DrawAll(std::string& out) override {
        data.clear();
        KittyPng(data, ScreenMem, {0, 0, ScreenWidth, ScreenHeight}, place.scale, colours);
        int dx, dy;
        MoveToPixel(out, place.originX, place.originY, &dx, &dy);
        // C=1: the cursor stays; q=1: only errors are answered, and the input path
        // takes those for us.
        KittyCommand(out,
                     std::string("a=T,f=100,i=") + imageId + ",p=1,C=1,X=" +
                         std::to_string(dx) + ",Y=" + std::to_string(dy),
                     1, false, data);
    }

    void DrawChanges(std::string& out, const std::vector<LcdRect>& changed) override {
        if (resend) {
            DrawAll(out);
            return;
        }
        const int s = place.scale;
        for (const LcdRect& r : changed) {
            const bool rgb = KittyRgbZSmaller((long)r.w * r.h * s * s);
            SentEdit* slot = nullptr;
            if (rgb) {
                RectPixels(ScreenMem, r, &pixels);
                slot = &sent[Hash(r, pixels) % SentSlots];
                if (slot->r.x == r.x && slot->r.y == r.y && slot->r.w == r.w &&
                    slot->r.h == r.h && slot->pixels == pixels) {
                    out += slot->command;
                    continue;
                }
            }
            const size_t start = out.size();
            data.clear();
            if (rgb) KittyRgbZ(data, &deflate, ScreenMem, r, s, colours);
            else KittyPng(data, ScreenMem, r, s, colours);
            // X=1: the rectangle replaces what was there. The keys are built in a string
            // kept for the run: a frame's few commands were as many allocations.
            keys = "a=f,i=";
            keys += imageId;
            keys += rgb ? ",r=1,X=1,f=24,o=z,x=" : ",r=1,X=1,f=100,x=";
            AppendNumber(keys, r.x * s);
            keys += ",y=";
            AppendNumber(keys, r.y * s);
            keys += ",s=";
            AppendNumber(keys, r.w * s);
            keys += ",v=";
            AppendNumber(keys, r.h * s);
            KittyCommand(out, keys, 1, true, data);
            if (slot) {
                slot->r = r;
                slot->pixels = pixels;
                slot->command.assign(out, start);
            }
        }
    }

    // A command's keys and the zlib format's own bytes are about 80 characters, which would carry
    // some 600 pixels of the picture.
    long RectOverhead() const override { return 600; }

    void End(std::string& out) override {
        out += std::string("\x1b_Ga=d,d=I,i=") + imageId + ",q=2\x1b\\";
    }

    bool Refused(long id) override {
        if (id != (resend ? ResentImage : EditedImage)) return false;
        refused = true;
        return true;
    }
};

}  // namespace

std::unique_ptr<TermView> MakeKittyView(const TermLook& look) {
    return std::make_unique<KittyTermView>(look);
}
