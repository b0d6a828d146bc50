// The pixel views (kitty, sixel) read back through a small terminal of their own
// (tests/pixel_decode.h): after every frame the terminal's picture is the screen memory,
// pixel for pixel, at the scale and place the view chose, and nothing outside it is
// painted. Screens: real ones from the headless runner (a start, a running watch, a split,
// the history and About windows) and random edits at odd places.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "frontends/terminal/kittyimg.h"
#include "frontends/terminal/lcdrects.h"
#include "frontends/terminal/pixel_view.h"
#include "frontends/terminal/sixel.h"
#include "frontends/terminal/termdesc.h"
#include "frontends/terminal/termout.h"
#include "frontends/terminal/termprofile.h"
#include "machine/screen.h"
#include "tests/pixel_decode.h"
#include "tests/scriptrun.h"

namespace {

using Screen = std::vector<unsigned char>;

// Puts a screen in screen memory as the kit writes it, each change counted in the rows'
// versions that the views go by.
void Show(const unsigned char* s) {
    for (int y = 0; y < ScreenHeight; y++)
        for (int xb = 0; xb < ScreenStride; xb++) ScreenStore(y, xb, s[y * ScreenStride + xb]);
}

// What the views draw with; its cursor moves come from terminfo, as in the program.
TermLook Look;

void SetUpTerminfo() {
    static bool done = false;
    if (done) return;
    done = true;
    const int fd = open("/dev/null", O_WRONLY);
    ASSERT_TRUE(TermDescLoad("xterm-256color", fd));
    TermOutSetUp(&Look);
}

Screen FromPicture(const Picture& p) {
    Screen s(ScreenHeight * ScreenStride, 0);
    for (int y = 0; y < ScreenHeight; y++)
        for (int x = 0; x < ScreenWidth; x++)
            if (p.at(x, y)) s[y * ScreenStride + x / 8] |= (unsigned char)(0x80 >> (x % 8));
    return s;
}

// Snapshots of one headless run: the start, five frames of a running watch, a split, the
// history window, back, the About window.
const std::vector<Screen>& RealScreens() {
    static std::vector<Screen> screens;
    if (!screens.empty()) return screens;
    const TempDir d;
    std::string script = "clock 2026-03-01 09:15:00.00\nsnap s0.pbm\nkey F3\n";
    int n = 1;
    for (int k = 0; k < 5; k++) script += "wait 0.07\nsnap s" + std::to_string(n++) + ".pbm\n";
    for (const char* key : {"Space", "F7", "F7", "F1"})
        script += std::string("key ") + key + "\nwait 0.02\nsnap s" + std::to_string(n++) + ".pbm\n";
    const TikkoRun r = RunTikko(d, script + "key Esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
    for (int k = 0; k < n; k++) {
        const Picture p = ReadPbm(d + "/s" + std::to_string(k) + ".pbm");
        EXPECT_EQ(p.width, ScreenWidth) << "snapshot " << k;
        if (p.width == ScreenWidth) screens.push_back(FromPicture(p));
    }
    return screens;
}

// Random changes: rectangles inverted at odd places, and single pixels.
Screen Edited(Screen s, std::mt19937& rng) {
    std::uniform_int_distribution<int> xs(0, ScreenWidth - 1), ys(0, ScreenHeight - 1),
        len(1, 90), kind(0, 3);
    const int edits = 1 + (int)(rng() % 4);
    for (int e = 0; e < edits; e++) {
        const int x0 = xs(rng), y0 = ys(rng);
        const int w = kind(rng) ? len(rng) : 1, h = kind(rng) ? len(rng) / 3 + 1 : 1;
        for (int y = y0; y < std::min(ScreenHeight, y0 + h); y++)
            for (int x = x0; x < std::min(ScreenWidth, x0 + w); x++)
                s[y * ScreenStride + x / 8] ^= (unsigned char)(0x80 >> (x % 8));
    }
    return s;
}

struct Colours {
    int32_t ink, back;
};

// The terminal's pixels against the screen: the LCD at its place and scale, unpainted
// (-1) everywhere else.
void ExpectShows(const Pixels& p, const PixelPlace& place, const Colours& c, const char* what) {
    const int s = place.scale;
    int bad = 0;
    for (int y = 0; y < p.height && bad < 5; y++) {
        for (int x = 0; x < p.width && bad < 5; x++) {
            const int lx = (x - place.originX), ly = (y - place.originY);
            int32_t want = -1;
            if (lx >= 0 && ly >= 0 && lx < ScreenWidth * s && ly < ScreenHeight * s)
                want = ScreenPixel(lx / s, ly / s) ? c.ink : c.back;
            if (p.at(x, y) != want) {
                ADD_FAILURE() << what << ": terminal pixel " << x << "," << y << " is "
                              << std::hex << p.at(x, y) << ", want " << want;
                bad++;
            }
        }
    }
}

struct Geometry {
    int cols, rows, cellW, cellH;
    int scale;   // the scale the LCD must get
};

// xterm at 80 x 24 with DejaVu Sans Mono 10, kitty's default at 80 x 24, odd cells with
// the LCD off every cell corner, and a large terminal at scale 2.
const Geometry kGeometries[] = {
    {80, 24, 8, 17, 1}, {80, 24, 9, 18, 1}, {101, 33, 7, 15, 1}, {160, 50, 9, 18, 2}};

// The screens one after another, by default the real ones and a dozen random edits.
void RunScreens(TermView* view, const Geometry& g, const Colours& colours,
                bool takesCells = false, const std::vector<Screen>* theirs = nullptr) {
    PixelTerminal term(g.cols, g.rows, g.cellW, g.cellH);
    term.sixelTakesCells = takesCells;
    TermSize size;
    size.cols = g.cols;
    size.rows = g.rows;
    size.cellWidth = g.cellW;
    size.cellHeight = g.cellH;
    size.pxWidth = g.cols * g.cellW;
    size.pxHeight = g.rows * g.cellH;
    ASSERT_TRUE(view->Fits(size));
    view->Begin(size);
    const PixelPlace place = PixelPlaceLcd(size);
    ASSERT_EQ(place.scale, g.scale);
    // The bottom line stays free.
    ASSERT_LE(place.originY + ScreenHeight * place.scale, (g.rows - 1) * g.cellH);

    std::mt19937 rng(11);
    std::vector<Screen> screens = theirs ? *theirs : RealScreens();
    ASSERT_FALSE(screens.empty());
    if (!theirs)
        for (int k = 0; k < 12; k++) screens.push_back(Edited(screens.back(), rng));

    Show(screens[0].data());
    view->Begin(size);
    std::string out;
    int frame = 0;
    for (const Screen& s : screens) {
        Show(s.data());
        out.clear();
        view->Frame(out);
        // A view that keeps to its rate is asked again, as the front end does at its slots.
        for (int more = 0; view->Behind() && more < 100; more++) view->Frame(out);
        term.Feed(out);
        ASSERT_EQ(term.error, "") << "frame " << frame;
        ExpectShows(term.Composite(), place, colours,
                    (std::string(view->Name()) + " frame " + std::to_string(frame)).c_str());
        frame++;
    }
    // Nothing changed: nothing to send.
    out.clear();
    view->Frame(out);
    EXPECT_EQ(out, "");
    // The end takes the picture away.
    out.clear();
    view->End(out);
    term.Feed(out);
    ASSERT_EQ(term.error, "");
    const Pixels left = term.Composite();
    for (int32_t v : left.px) ASSERT_EQ(v, -1) << "a pixel left after the end";
}

Colours KittyColoursWanted() { return {0x1C241C, 0x9EAD8E}; }
// In whole percent, the window's colours the nearest.
Colours SixelColoursWanted() { return {11 << 16 | 14 << 8 | 11, 62 << 16 | 68 << 8 | 56}; }

// The two pixel views: the colours each must show, and under NO_COLOR black on white (sixel
// colours are in whole percent, the window's the nearest).
const struct ViewCase {
    const char* name;
    std::unique_ptr<TermView> (*make)(const TermLook&);
    Colours colours, noColour;
    int noColourGeometry;   // the one of kGeometries that NO_COLOR is tried at
} kViews[] = {
    {"kitty", MakeKittyView, KittyColoursWanted(), {0x000000, 0xFFFFFF}, 1},
    {"sixel", MakeSixelView, SixelColoursWanted(), {0x000000, 100 << 16 | 100 << 8 | 100}, 0},
};

TEST(PixelViews, EachViewShowsEveryScreen) {
    SetUpTerminfo();
    unsetenv("NO_COLOR");
    for (const ViewCase& v : kViews)
        for (const Geometry& g : kGeometries) {
            SCOPED_TRACE(testing::Message() << v.name << ", " << g.cols << " x " << g.rows
                                            << " cells of " << g.cellW << " x " << g.cellH);
            RunScreens(v.make(Look).get(), g, v.colours);
        }
}

// kitty sends an edit it sent before again as it went: the same pixels at the same place.
// Two patterns take turns at two places, so that every edit comes back, some with the
// rectangle of another's, and the picture must be right after each.
TEST(PixelViews, KittyEditsSentAgainOnlyWhereTheyFit) {
    SetUpTerminfo();
    unsetenv("NO_COLOR");
    const Screen blank(ScreenHeight * ScreenStride, 0);
    auto with = [&](LcdRect r, bool border) {
        Screen s = blank;
        for (int y = 0; y < r.h; y++)
            for (int x = 0; x < r.w; x++)
                if (border ? x == 0 || y == 0 || x == r.w - 1 || y == r.h - 1 : (x + y) % 2 == 0)
                    s[(r.y + y) * ScreenStride + (r.x + x) / 8] |=
                        (unsigned char)(0x80 >> ((r.x + x) % 8));
        return s;
    };
    const LcdRect here = {101, 40, 21, 11}, there = {400, 150, 21, 11};
    const Screen checks = with(here, false), box = with(here, true),
                 elsewhere = with(there, false);
    std::vector<Screen> screens;
    for (int k = 0; k < 3; k++)
        for (const Screen* s : {&blank, &checks, &blank, &box, &blank, &elsewhere, &blank,
                                &checks, &box, &elsewhere, &checks, &box})
            screens.push_back(*s);
    for (const Geometry& g : {kGeometries[1], kGeometries[3]}) {
        SCOPED_TRACE(testing::Message() << "scale " << g.scale);
        RunScreens(MakeKittyView(Look).get(), g, KittyColoursWanted(), false, &screens);
    }
}

// How xterm in VT340 mode gets its pictures, from the table.
TermDrawing XtermDrawing() {
    TermAnswers a;
    a.version = "XTerm(379)";
    a.sixel = true;
    return TermChooseDrawing(TG_SIXEL, a, false);
}

// Each way of sending sixel in the terminals it is for: changed pixels only where a
// picture's unpainted pixels keep what was there, as separate pictures or, where a
// picture costs the terminal more than its bytes, one around changes far apart; whole
// cells where a picture takes over the cells it touches (and, painting more, in the first
// kind too); colours in percent or in bytes.
TEST(PixelViews, SixelShowsEveryScreen) {
    SetUpTerminfo();
    unsetenv("NO_COLOR");
    struct Way {
        SixelOver over;
        bool bytes, takesCells;
        long pictureCost;
    } ways[] = {{SIXEL_OVER_KEEPS, false, false, 0},
                {SIXEL_OVER_KEEPS, false, false, XtermDrawing().sixelPictureCost},
                {SIXEL_OVER_CELLS, false, false, 0},
                {SIXEL_OVER_CELLS, true, true, 0}};
    for (const Way& w : ways) {
        TermDrawing d;
        d.sixelOver = w.over;
        d.sixelBytes = w.bytes;
        d.sixelPictureCost = w.pictureCost;
        Look.drawing = d;
        for (const Geometry& g : kGeometries) {
            SCOPED_TRACE(testing::Message() << g.cols << " x " << g.rows << " cells of "
                                            << g.cellW << " x " << g.cellH << ", way "
                                            << &w - ways);
            RunScreens(MakeSixelView(Look).get(), g, w.bytes ? KittyColoursWanted() : SixelColoursWanted(),
                       w.takesCells);
        }
    }
    Look.drawing = TermDrawing();
}

// xterm pays for each picture far more than for its pixels: a running watch's frame, its
// changes on both sides of the LCD, goes to it as one picture, where without that cost
// known it is two.
TEST(PixelViews, XtermGetsOnePictureAFrame) {
    SetUpTerminfo();
    unsetenv("NO_COLOR");
    const std::vector<Screen>& screens = RealScreens();
    ASSERT_GE(screens.size(), 6u);
    for (bool xterm : {true, false}) {
        SCOPED_TRACE(xterm ? "xterm" : "cost not known");
        Look.drawing = XtermDrawing();
        if (!xterm) Look.drawing.sixelPictureCost = 0;
        const auto sixel = MakeSixelView(Look);
        sixel->Begin({80, 24, 640, 408, 8, 17});
        std::string out;
        Show(screens[0].data());
        sixel->Frame(out);
        size_t most = 0;
        for (int k = 1; k <= 5; k++) {
            Show(screens[k].data());
            out.clear();
            sixel->Frame(out);
            size_t pictures = 0;
            for (size_t at = 0; (at = out.find("\x1bP", at)) != std::string::npos; at++)
                pictures++;
            if (xterm) {
                EXPECT_EQ(pictures, 1u) << "frame " << k;
            }
            most = std::max(most, pictures);
        }
        if (!xterm) {
            EXPECT_GE(most, 2u);
        }
    }
    Look.drawing = TermDrawing();
}

// Changed pixels alone are wrong where a picture takes over whole cells: the model tells.
TEST(PixelViews, ChangesAloneFailWhereCellsAreTakenOver) {
    const auto sixel = MakeSixelView(Look);
    SetUpTerminfo();
    unsetenv("NO_COLOR");
    TermDrawing d;
    d.sixelOver = SIXEL_OVER_KEEPS;
    Look.drawing = d;
    PixelTerminal term(80, 24, 8, 17);
    term.sixelTakesCells = true;
    TermSize size{80, 24, 640, 408, 8, 17};
    std::string out;
    Show(RealScreens()[0].data());
    sixel->Begin(size);
    sixel->Frame(out);
    Show(RealScreens()[3].data());
    sixel->Frame(out);
    term.Feed(out);
    ASSERT_EQ(term.error, "");
    const PixelPlace place = PixelPlaceLcd(size);
    int wrong = 0;
    const Pixels p = term.Composite();
    for (int y = 0; y < ScreenHeight; y++)
        for (int x = 0; x < ScreenWidth; x++)
            wrong += p.at(place.originX + x, place.originY + y) !=
                     (ScreenPixel(x, y) ? SixelColoursWanted().ink : SixelColoursWanted().back);
    EXPECT_GT(wrong, 0);
    Look.drawing = TermDrawing();
}

TEST(PixelViews, NoColorIsBlackOnWhite) {
    SetUpTerminfo();
    setenv("NO_COLOR", "1", 1);
    for (const ViewCase& v : kViews) {
        SCOPED_TRACE(v.name);
        RunScreens(v.make(Look).get(), kGeometries[v.noColourGeometry], v.noColour);
    }
    unsetenv("NO_COLOR");
}

// A large scale makes pictures longer than one part of a command: the parts follow the
// protocol's rules (the terminal checks them) and still make the whole picture.
TEST(PixelViews, KittyPicturesInParts) {
    const auto kitty = MakeKittyView(Look);
    SetUpTerminfo();
    PixelTerminal term(400, 130, 9, 18);
    TermSize size{400, 130, 3600, 2340, 9, 18};
    const PixelPlace place = PixelPlaceLcd(size);
    ASSERT_EQ(place.scale, 5);
    Show(RealScreens()[0].data());
    kitty->Begin(size);
    std::string out;
    kitty->Frame(out);
    Show(RealScreens()[8].data());   // the history window
    kitty->Frame(out);
    term.Feed(out);
    ASSERT_EQ(term.error, "");
    EXPECT_EQ(term.maxPart, 4096);
    EXPECT_GT(term.commands, 2);
    ExpectShows(term.Composite(), place, KittyColoursWanted(), "scale 5");
}

TEST(PixelViews, PlaceAndFit) {
    struct Case {
        TermSize size;
        bool fits;
        int scale, x, y;
    } cases[] = {
        {{80, 24, 640, 408, 8, 17}, true, 1, 0, 95},     // xterm, DejaVu Sans Mono 10
        {{80, 24, 720, 432, 9, 18}, true, 1, 40, 107},   // kitty
        {{80, 24, 480, 312, 6, 13}, false, 0, 0, 0},     // xterm's own font: too narrow
        {{80, 12, 640, 204, 8, 17}, false, 0, 0, 0},     // 11 free lines of 17: 187 pixels
        {{100, 40, 1300, 1040, 13, 26}, true, 2, 10, 307},
        // Credible cells, an absurd terminal: the picture stops at 8K's width.
        {{500, 200, 99500, 79800, 199, 399}, true, 12, 45910, 38500},
        {{200, 60, 0, 0, 0, 0}, false, 0, 0, 0},         // pixels not known
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.cols << " x " << c.size.rows);
        EXPECT_EQ(PixelFits(c.size), c.fits);
        if (!c.fits) continue;
        const PixelPlace p = PixelPlaceLcd(c.size);
        EXPECT_EQ(p.scale, c.scale);
        EXPECT_EQ(p.originX, c.x);
        EXPECT_EQ(p.originY, c.y);
    }
}

// Sixel pictures keep to the largest one the terminal takes: xterm's default 1000 x 1000
// at 162 x 38 cells of 8 x 17 (1296 x 646 pixels) leaves scale 1, a larger limit allows 2,
// a smaller one than the LCD none. kitty pictures have no such limit.
TEST(PixelViews, SixelKeepsToTheLargestPictureTaken) {
    const auto sixel = MakeSixelView(Look), kitty = MakeKittyView(Look);
    const TermSize size{162, 38, 1296, 646, 8, 17};
    struct Case {
        int maxW, maxH;
        SixelOver over;
        int scale;   // 0: no sixel picture
    } cases[] = {
        {0, 0, SIXEL_OVER_KEEPS, 2},          {1000, 1000, SIXEL_OVER_KEEPS, 1},
        {2000, 2000, SIXEL_OVER_KEEPS, 2},
        // At scale 2 the LCD lies at 8, 114: the picture starts 12 pixels above it, at the
        // cell's corner, and as whole cells it ends at the cell below its end.
        {1280, 412, SIXEL_OVER_KEEPS, 2},     {1279, 412, SIXEL_OVER_KEEPS, 1},
        {1280, 411, SIXEL_OVER_KEEPS, 1},     {1280, 425, SIXEL_OVER_CELLS, 2},
        {1280, 424, SIXEL_OVER_CELLS, 1},     {600, 600, SIXEL_OVER_KEEPS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxW << " x " << c.maxH);
        TermDrawing d;
        d.maxWidth = c.maxW;
        d.maxHeight = c.maxH;
        d.sixelOver = c.over;
        Look.drawing = d;
        EXPECT_EQ(sixel->Fits(size), c.scale > 0);
        EXPECT_TRUE(kitty->Fits(size));
        if (c.scale == 0) continue;
        sixel->Begin(size);
        int x = -1, y = -1;
        // The LCD's last pixel lies at the scale's place.
        const PixelPlace p = PixelPlaceAt(size, c.scale);
        EXPECT_TRUE(sixel->PixelToLcd(p.originX + 640 * c.scale - 1,
                                            p.originY + 200 * c.scale - 1, &x, &y));
        EXPECT_EQ(x, 639);
        EXPECT_EQ(y, 199);
        EXPECT_FALSE(sixel->PixelToLcd(p.originX + 640 * c.scale, p.originY, &x, &y));
    }
    Look.drawing = TermDrawing();
}

// A refusal of the kitty view's edits: only one of the image it sends now counts, and from
// its next Begin on it sends whole pictures under another id, whose refusals count instead.
TEST(PixelViews, KittyRefusalsOfItsImageOnly) {
    SetUpTerminfo();
    Look.drawing = TermDrawing();
    const auto kitty = MakeKittyView(Look);
    const TermSize size{80, 24, 720, 432, 9, 18};
    Show(RealScreens()[0].data());
    kitty->Begin(size);
    std::string out;
    kitty->Frame(out);
    const auto id = [](const std::string& text) {
        const size_t at = text.find(",i=");
        return at == std::string::npos ? -1L : std::stol(text.substr(at + 3));
    };
    const long edited = id(out);
    ASSERT_GT(edited, 0);
    EXPECT_FALSE(kitty->Refused(edited + 1));
    EXPECT_TRUE(kitty->Refused(edited));
    // Until the next Begin it goes on editing the image it has.
    Show(RealScreens()[3].data());
    out.clear();
    kitty->Frame(out);
    EXPECT_NE(out.find("a=f,i=" + std::to_string(edited)), std::string::npos);
    kitty->Begin(size);
    out.clear();
    kitty->Frame(out);
    EXPECT_NE(out.find("a=T"), std::string::npos);
    const long whole = id(out);
    EXPECT_NE(whole, edited);
    Show(RealScreens()[0].data());
    out.clear();
    kitty->Frame(out);
    EXPECT_NE(out.find("a=T"), std::string::npos) << "a whole picture again";
    EXPECT_EQ(id(out), whole);
    EXPECT_FALSE(kitty->Refused(edited)) << "an edit's refusal is old news now";
    EXPECT_TRUE(kitty->Refused(whole));
}

// A running watch sends at most a frame's worth of bytes a frame on average, whatever the
// cells: at absurd ones (199 x 399 pixels, 500 x 200 of them: scale 12, whole cells of a
// sixel terminal it does not know) frames are left out, each Frame counted, and once the
// LCD stands still the view catches up to the whole picture. At ordinary cells no frame
// is left out.
TEST(PixelViews, RunningOutputKeepsToItsRate) {
    SetUpTerminfo();
    unsetenv("NO_COLOR");
    struct Case {
        const char* what;
        std::unique_ptr<TermView> (*make)(const TermLook&);
        TermSize size;
        bool model;        // small enough for the model terminal to check the catch-up
        int leavesOut;     // 1: frames must be left out; 0: none may be; -1: either
    } cases[] = {
        {"sixel, 199 x 399", MakeSixelView, {500, 200, 99500, 79800, 199, 399}, false, 1},
        {"kitty, 199 x 399", MakeKittyView, {500, 200, 99500, 79800, 199, 399}, false, -1},
        {"sixel, 199 x 399, 20 x 6", MakeSixelView, {20, 6, 3980, 2394, 199, 399}, true, 1},
        {"sixel, 8 x 17", MakeSixelView, {80, 24, 640, 408, 8, 17}, true, 0},
        {"kitty, 9 x 18", MakeKittyView, {80, 24, 720, 432, 9, 18}, true, 0},
    };
    const std::vector<Screen>& screens = RealScreens();
    ASSERT_GE(screens.size(), 6u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Look.drawing = TermDrawing();   // a sixel terminal the table does not know
        const auto view = c.make(Look);
        ASSERT_TRUE(view->Fits(c.size));
        Show(screens[0].data());
        view->Begin(c.size);
        std::string out;
        view->Frame(out);
        const long first = (long)out.size();
        constexpr int Frames = 500;
        long sent = 0, biggest = 0;
        int leftOut = 0;
        for (int k = 0; k < Frames; k++) {
            // The running watch's five frames, over and over: each differs from the last.
            Show(screens[1 + k % 5].data());
            out.clear();
            view->Frame(out);
            sent += (long)out.size();
            biggest = std::max(biggest, (long)out.size());
            leftOut += view->Behind();
            EXPECT_TRUE(!view->Behind() || out.empty()) << "frame " << k;
        }
        // The last frame that went may have spent more than was left.
        EXPECT_LE(first + sent,
                  PixelBytesCredit + (long)(Frames + 1) * PixelBytesPerFrame + biggest);
        if (c.leavesOut >= 0) {
            EXPECT_EQ(leftOut > 0, c.leavesOut == 1) << leftOut << " left out";
        }
        if (!c.model) continue;
        PixelTerminal term(c.size.cols, c.size.rows, c.size.cellWidth, c.size.cellHeight);
        // The whole story again, into the model; then the LCD stands still.
        view->Begin(c.size);
        Show(screens[0].data());
        out.clear();
        view->Frame(out);
        for (int k = 0; k < 20; k++) {
            Show(screens[1 + k % 5].data());
            view->Frame(out);
        }
        int more = 0;
        do view->Frame(out);
        while (view->Behind() && ++more < 100);
        EXPECT_FALSE(view->Behind());
        term.Feed(out);
        ASSERT_EQ(term.error, "");
        ExpectShows(term.Composite(), PixelPlaceLcd(c.size),
                    std::string(view->Name()) == "kitty" ? KittyColoursWanted()
                                                         : SixelColoursWanted(),
                    "caught up");
    }
}

// A pixel of the text area to the LCD pixel it shows, and a cell to the pixel in its middle.
TEST(PixelViews, PixelsAndCellsToLcd) {
    SetUpTerminfo();
    const auto kitty = MakeKittyView(Look);
    TermView* v = kitty.get();
    v->Begin({100, 40, 1300, 1040, 13, 26});   // scale 2 at 10,307
    int x = -1, y = -1;
    EXPECT_TRUE(v->PixelToLcd(10, 307, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_TRUE(v->PixelToLcd(10 + 1279, 307 + 399, &x, &y));
    EXPECT_EQ(x, 639);
    EXPECT_EQ(y, 199);
    EXPECT_FALSE(v->PixelToLcd(9, 400, &x, &y));
    EXPECT_FALSE(v->PixelToLcd(10 + 1280, 400, &x, &y));
    EXPECT_FALSE(v->PixelToLcd(100, 307 + 400, &x, &y));
    EXPECT_TRUE(v->CellToLcd(1, 12, &x, &y));   // pixel 19, 325
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 9);
    EXPECT_FALSE(v->CellToLcd(0, 0, &x, &y));
}

// The rectangles hold every changed pixel, lie on the screen and do not overlap; close
// changes share one, far ones do not.
TEST(LcdRects, CoverTheChangesAndNoMore) {
    std::mt19937 rng(5);
    const Screen base = RealScreens()[0];
    for (int k = 0; k < 200; k++) {
        const Screen now = Edited(base, rng);
        std::vector<LcdRect> rects;
        for (long overhead : {0L, 900L, 3000L}) {
            LcdChangedRects(now.data(), base.data(), overhead, &rects);
            std::vector<int> covered(ScreenWidth * ScreenHeight, 0);
            for (const LcdRect& r : rects) {
                ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.w > 0 && r.h > 0 &&
                            r.x + r.w <= ScreenWidth && r.y + r.h <= ScreenHeight);
                for (int y = r.y; y < r.y + r.h; y++)
                    for (int x = r.x; x < r.x + r.w; x++) covered[y * ScreenWidth + x]++;
            }
            for (int y = 0; y < ScreenHeight; y++)
                for (int x = 0; x < ScreenWidth; x++) {
                    const int i = y * ScreenStride + x / 8;
                    const bool changed = (now[i] ^ base[i]) & (0x80 >> (x % 8));
                    ASSERT_LE(covered[y * ScreenWidth + x], 1) << "overlap at " << x << "," << y;
                    if (changed) {
                        ASSERT_EQ(covered[y * ScreenWidth + x], 1) << x << "," << y;
                    }
                }
        }
    }
    Screen none = base;
    std::vector<LcdRect> rects(3);
    LcdChangedRects(none.data(), base.data(), 900, &rects);
    EXPECT_TRUE(rects.empty());
}

TEST(LcdRects, JoinWhenItPays) {
    struct Case {
        LcdRect a, b;
        long overhead;
        size_t rects;
    } cases[] = {
        {{574, 36, 32, 12}, {574, 75, 32, 12}, 900, 1},    // total time above countdown
        {{174, 75, 32, 12}, {574, 75, 32, 12}, 900, 2},    // current lap beside countdown
        {{174, 75, 32, 12}, {574, 75, 32, 12}, 20000, 1},
        {{10, 10, 1, 1}, {12, 10, 1, 1}, 0, 1},            // one piece of a row
        {{10, 10, 1, 1}, {40, 10, 1, 1}, 0, 2},
    };
    for (const Case& c : cases) {
        Screen a(ScreenHeight * ScreenStride, 0), b = a;
        for (const LcdRect& r : {c.a, c.b})
            for (int y = r.y; y < r.y + r.h; y++)
                for (int x = r.x; x < r.x + r.w; x++)
                    b[y * ScreenStride + x / 8] |= (unsigned char)(0x80 >> (x % 8));
        std::vector<LcdRect> rects;
        LcdChangedRects(b.data(), a.data(), c.overhead, &rects);
        EXPECT_EQ(rects.size(), c.rects) << c.a.x << "," << c.a.y << " and " << c.b.x << ","
                                         << c.b.y << " at " << c.overhead;
    }
}

// The encoders alone, at odd rectangles and scales: a sixel image paints exactly the
// changed pixels of the LCD in its box and nothing past the LCD, its colours in percent or
// in bytes; a PNG and the RGB hold exactly the rectangle.
TEST(PixelEncoders, OddRectanglesComeBackExact) {
    std::mt19937 rng(3);
    const Screen& real = RealScreens()[3];
    std::uniform_int_distribution<int> xs(0, ScreenWidth - 1), ys(0, ScreenHeight - 1);
    const KittyColours kc = {{0x9E, 0xAD, 0x8E}, {0x1C, 0x24, 0x1C}};
    // One stream for all: each picture must come out whole after the one before.
    KittyDeflate deflate;
    for (int k = 0; k < 60; k++) {
        LcdRect r;
        r.x = xs(rng);
        r.y = ys(rng);
        r.w = 1 + (int)(rng() % (ScreenWidth - r.x));
        r.h = 1 + (int)(rng() % (ScreenHeight - r.y));
        const int scale = 1 + k % 3, padX = (int)(rng() % 9), padY = (int)(rng() % 17);
        // The box from a cell corner up to nine pixels left of and seventeen above the
        // rectangle, to as far past its end: past the LCD at its edges.
        const SixelBox box = {r.x * scale - padX, r.y * scale - padY,
                              padX + r.w * scale + (int)(rng() % 9),
                              padY + r.h * scale + (int)(rng() % 17)};
        const bool bytes = k % 4 == 3;
        const SixelColours sc = {{0x9E, 0xAD, 0x8E}, {0x1C, 0x24, 0x1C}, bytes};
        const int32_t ink = bytes ? 0x1C241C : (11 << 16 | 14 << 8 | 11);
        const int32_t back = bytes ? 0x9EAD8E : (62 << 16 | 68 << 8 | 56);
        const Screen now = k % 2 ? real : Edited(real, rng);
        const Screen old = Edited(now, rng);
        SCOPED_TRACE(testing::Message() << "rect " << r.x << "," << r.y << " " << r.w << " x "
                                        << r.h << " scale " << scale);
        for (const unsigned char* shown : {(const unsigned char*)nullptr, old.data()}) {
            PixelTerminal term(1, 1, box.w, box.h);
            std::string out;
            SixelImage(out, now.data(), shown, box, scale, sc);
            term.Feed(out);
            ASSERT_EQ(term.error, "");
            for (int y = 0; y < term.screen.height; y++)
                for (int x = 0; x < term.screen.width; x++) {
                    int32_t want = -1;
                    const int tx = box.x + x, ty = box.y + y;
                    if (tx >= 0 && ty >= 0 && tx < ScreenWidth * scale &&
                        ty < ScreenHeight * scale) {
                        const int lx = tx / scale, ly = ty / scale;
                        const int i = ly * ScreenStride + lx / 8;
                        const int bit = 0x80 >> (lx % 8);
                        if (!shown || ((now[i] ^ shown[i]) & bit))
                            want = now[i] & bit ? ink : back;
                    }
                    ASSERT_EQ(term.screen.at(x, y), want) << "sixel pixel " << x << "," << y;
                }
        }
        for (bool rgb : {false, true}) {
            std::string data, why;
            Pixels pic;
            if (rgb) {
                KittyRgbZ(data, &deflate, now.data(), r, scale, kc);
                ASSERT_TRUE(DecodeRgbZ(data, r.w * scale, r.h * scale, &pic, &why)) << why;
            } else {
                KittyPng(data, now.data(), r, scale, kc);
                ASSERT_TRUE(DecodePng(data, &pic, &why)) << why;
            }
            ASSERT_EQ(pic.width, r.w * scale);
            ASSERT_EQ(pic.height, r.h * scale);
            for (int y = 0; y < pic.height; y++)
                for (int x = 0; x < pic.width; x++) {
                    const int lx = r.x + x / scale, ly = r.y + y / scale;
                    const bool ink = now[ly * ScreenStride + lx / 8] & (0x80 >> (lx % 8));
                    ASSERT_EQ(pic.at(x, y), ink ? 0x1C241C : 0x9EAD8E)
                        << (rgb ? "RGB" : "PNG") << " pixel " << x << "," << y;
                }
        }
    }
}

// Our own deflate of the RGB at the edges of what its copies may do: copies that would run
// longer than deflate's 258 bytes or reach back past its 32 KB, rows of one colour, rows of
// no repeats, one pixel, and a running watch's digits, each decoded by zlib (its check of
// the bytes included). A picture of one colour must pack to a sliver of its RGB.
TEST(PixelEncoders, RgbZCopiesWithinDeflatesBounds) {
    std::mt19937 rng(5);
    Screen noise(ScreenHeight * ScreenStride);
    for (unsigned char& c : noise) c = (unsigned char)rng();
    const Screen blank(ScreenHeight * ScreenStride, 0), ink(ScreenHeight * ScreenStride, 0xFF);
    const Screen& running = RealScreens()[3];
    struct Case {
        const char* what;
        const Screen* screen;
        LcdRect r;
        int scale;
        bool oneColour;   // then at most a hundredth of the RGB
    } cases[] = {
        {"one background pixel", &blank, {0, 0, 1, 1}, 1, false},
        {"one ink pixel at scale 12", &ink, {639, 199, 1, 1}, 12, false},
        {"a blank row at scale 12: 7,680 pixels", &blank, {0, 0, 640, 1}, 12, true},
        {"the blank screen at scale 2", &blank, {0, 0, 640, 200}, 2, true},
        {"an ink column", &ink, {5, 0, 1, 200}, 1, false},
        {"noise: few copies", &noise, {3, 7, 61, 23}, 1, false},
        {"noise at scale 3", &noise, {600, 190, 40, 10}, 3, false},
        {"noise rows 15,360 pixels apart", &noise, {0, 0, 640, 4}, 12, false},
        {"noise, the whole screen", &noise, {0, 0, 640, 200}, 1, false},
        {"a running watch's digits", &running, {575, 36, 28, 49}, 1, false},
        {"a running watch's fields", &running, {0, 30, 640, 60}, 2, false},
    };
    const KittyColours kc = {{0x9E, 0xAD, 0x8E}, {0x1C, 0x24, 0x1C}};
    KittyDeflate deflate;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data, why;
        KittyRgbZ(data, &deflate, c.screen->data(), c.r, c.scale, kc);
        Pixels pic;
        ASSERT_TRUE(DecodeRgbZ(data, c.r.w * c.scale, c.r.h * c.scale, &pic, &why)) << why;
        if (c.oneColour) {
            EXPECT_LE(data.size(), (size_t)pic.width * pic.height * 3 / 100);
        }
        int bad = 0;
        for (int y = 0; y < pic.height && bad < 3; y++)
            for (int x = 0; x < pic.width && bad < 3; x++) {
                const int lx = c.r.x + x / c.scale, ly = c.r.y + y / c.scale;
                const bool on = (*c.screen)[ly * ScreenStride + lx / 8] & (0x80 >> (lx % 8));
                if (pic.at(x, y) != (on ? 0x1C241C : 0x9EAD8E)) {
                    ADD_FAILURE() << "pixel " << x << "," << y;
                    bad++;
                }
            }
    }
}

}  // namespace
