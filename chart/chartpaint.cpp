/*
 * Paints a chart's shapes one after another with cairo calls, so later shapes cover earlier ones,
 * and measures texts for the layout. Measuring and painting go through the same font options, font
 * choice and advance, which is why a text placed by its measured width fits when drawn. The
 * painting code checks no status: cairo keeps an error in the context or surface, and the caller
 * asks CairoFailure afterwards.
 */
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include "chart/chartpaint.h"

namespace {

// DejaVu Sans comes with every Debian system that has fontconfig (fonts-dejavu-core);
// where it is missing, fontconfig's nearest sans-serif stands in.
constexpr const char* FontFamily = "DejaVu Sans";

struct Rgb {
    double r, g, b;
};

Rgb Colour(Ink ink) {
    // The top byte needs no mask, since the values have 24 bits: 0x4E79A7 gives 78, 121 and 167,
    // each over 255.
    auto hex = [](unsigned v) { return Rgb{(v >> 16) / 255.0, (v >> 8 & 0xFF) / 255.0, (v & 0xFF) / 255.0}; };
    switch (ink) {
    case Ink::Paper: return hex(0xFFFFFF);
    case Ink::Axis: return hex(0x333333);
    case Ink::Grid: return hex(0xE3E3E3);
    case Ink::Text: return hex(0x222222);
    case Ink::Faint: return hex(0x666666);
    case Ink::Bar: return hex(0x4E79A7);
    case Ink::Band: return hex(0xA9C6E8);
    case Ink::ColumnMean: return hex(0x1C3557);
    case Ink::Best: return hex(0x2E8B3E);
    case Ink::Worst: return hex(0xD03B3B);
    case Ink::Mean: return hex(0xF28E2B);
    case Ink::MeanText: return hex(0xB35900);
    }
    // Reached only by a value outside the enumeration; without a default case the compiler can
    // warn when a new ink has no colour.
    return hex(0x000000);
}

void SetInk(cairo_t* cr, Ink ink) {
    const Rgb c = Colour(ink);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// The same glyphs and advances on every surface: no hinting, which the image surface
// would otherwise apply and the SVG surface not.
void SetFontOptions(cairo_t* cr) {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    // cairo_set_font_options took a copy, so this one can go.
    cairo_font_options_destroy(o);
}

void SetFont(cairo_t* cr, double size, bool bold) {
    cairo_select_font_face(cr, FontFamily, CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
}

// The advance, not the inked width, so spaces at the ends count too. The font must be set on `cr`
// before.
double Advance(cairo_t* cr, const std::string& text) {
    cairo_text_extents_t e{};
    cairo_text_extents(cr, text.c_str(), &e);
    return e.x_advance;
}

}  // namespace

void PaintChart(cairo_t* cr, const Chart& chart) {
    SetFontOptions(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    const auto& shapes = chart.shapes;
    for (size_t k = 0; k < shapes.size(); ++k) {
        const Shape& s = shapes[k];
        switch (s.kind) {
        case Shape::Rect:
            // A run of rectangles in one ink is one path: one element of the SVG.
            cairo_rectangle(cr, s.x, s.y, s.w, s.h);
            // The path keeps growing until the kind or the ink changes or the list ends. Bar, Bar,
            // Band makes two fills: both bars at once, then the band.
            if (k + 1 < shapes.size() && shapes[k + 1].kind == Shape::Rect &&
                shapes[k + 1].ink == s.ink)
                continue;
            SetInk(cr, s.ink);
            cairo_fill(cr);
            break;
        case Shape::Box:
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, s.x, s.y, s.w, s.h);
            cairo_fill(cr);
            SetInk(cr, s.ink);
            // A stroke lies centred on its path, so half a pixel inwards keeps the frame sharp and
            // inside the box: with x = 10 and w = 20 the path runs from 10.5 to 29.5 and covers
            // columns 10 and 29 whole.
            cairo_rectangle(cr, s.x + 0.5, s.y + 0.5, s.w - 1, s.h - 1);
            cairo_stroke(cr);
            break;
        case Shape::Triangle:
            SetInk(cr, s.ink);
            cairo_move_to(cr, s.x - s.w / 2, s.y - s.h);
            cairo_line_to(cr, s.x + s.w / 2, s.y - s.h);
            cairo_line_to(cr, s.x, s.y);
            cairo_close_path(cr);
            cairo_fill(cr);
            break;
        case Shape::Line:
            SetInk(cr, s.ink);
            // Taken as given: a horizontal line at y = 10.5 fills row 10, one at y = 10 would blur
            // over rows 9 and 10.
            cairo_move_to(cr, s.x, s.y);
            cairo_line_to(cr, s.x + s.w, s.y + s.h);
            cairo_stroke(cr);
            break;
        case Shape::Text: {
            SetInk(cr, s.ink);
            SetFont(cr, s.size, s.bold);
            // Measured after SetFont, and only when needed: at x = 100 a text 40 wide starts at 80
            // when centred, at 60 when right-aligned.
            const double w = s.align < 0 ? 0 : Advance(cr, s.text);
            cairo_move_to(cr, s.x - (s.align == 0 ? w / 2 : s.align > 0 ? w : 0), s.y);
            cairo_show_text(cr, s.text.c_str());
            // Showing text leaves a current point behind it; the next shape must start from an
            // empty path.
            cairo_new_path(cr);
            break;
        }
        }
    }
}

// Each call makes and destroys its own tiny surface, whose size does not affect the measure, so
// the returned function holds no cairo object between calls.
TextWidth ChartTextWidth(std::string* failure) {
    return [failure](const std::string& text, double size, bool bold) {
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* cr = s ? cairo_create(s) : nullptr;
        double w = 0;
        if (cr) {
            SetFontOptions(cr);
            SetFont(cr, size, bold);
            w = Advance(cr, text);
        }
        // Asked before the context and surface are destroyed, as their status goes with them.
        const std::string why = CairoFailure(s, cr);
        if (!why.empty()) w = 0;
        // The first failure stays; later calls write only while it is still empty.
        if (failure && failure->empty()) *failure = why;
        if (cr) cairo_destroy(cr);
        if (s) cairo_surface_destroy(s);
        return w;
    };
}

static std::string StatusText(cairo_status_t status) {
    if (status == CAIRO_STATUS_SUCCESS) return "";
    const char* text = cairo_status_to_string(status);
    return text && *text ? text : "error " + std::to_string((int)status);
}

std::string CairoFailure(cairo_surface_t* surface) {
    return surface ? StatusText(cairo_surface_status(surface)) : "no surface was made";
}

// The surface is asked first, so its own reason wins over the one a context made on it would
// repeat.
std::string CairoFailure(cairo_surface_t* surface, cairo_t* cr) {
    const std::string why = CairoFailure(surface);
    if (!why.empty()) return why;
    return cr ? StatusText(cairo_status(cr)) : "no drawing context was made";
}

// In this order, because cairo's font caches hold fontconfig objects that must be let go before
// fontconfig shuts down.
void ReleaseChartFonts() {
    cairo_debug_reset_static_data();
    FcFini();
}
