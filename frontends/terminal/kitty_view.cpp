// The LCD as one image of the kitty graphics protocol. The first frame sends and places
// the whole picture; after it each changed rectangle edits the image in place (a=f on its
// root frame), so that the terminal keeps one image and one placement. A terminal known to
// ignore the edits (Konsole), or one that refuses them (Ghostty has none), gets the whole
// picture again under one id and placement instead, which replaces it.
#include <charconv>
#include <string>

#include "frontends/terminal/kittyimg.h"
#include "frontends/terminal/pixel_view.h"
#include "frontends/terminal/view.h"

namespace {

void AppendNumber(std::string& out, int n) {
    char digits[12];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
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

    using PixelTermView::PixelTermView;

    const char* Name() const override { return "kitty"; }

    void Begin(const TermSize& size) override {
        PixelTermView::Begin(size);
        PixelColours(colours.back, colours.ink);
        resend = refused || !look.drawing.kittyEdits;
        imageId = std::to_string(resend ? ResentImage : EditedImage);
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
            data.clear();
            const bool rgb = KittyRgbZSmaller((long)r.w * r.h * s * s);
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
