// cairo is loaded when a chart is drawn, not when the program starts: linked directly, it
// brought seventeen libraries (fontconfig, freetype, pixman, X11, xcb, expat, brotli) into
// every run, 1.8 MB of its memory and 3 ms of its start. These are the cairo calls the
// chart makes, under cairo's own names (cairo.h declares them); each finds its function
// in the library, which the first call opens. The program is linked with --as-needed, so
// that nothing else asks for the library at start.
#include <cairo-svg.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include "chart/chartpaint.h"
#include "machine/lazylib.h"

// One row a call: its result, name, parameters, the arguments passed on, and the result
// when the library is missing (ExportChart does not draw then).
#define TIKKO_CAIRO_CALLS(X)                                                                 \
    X(cairo_t*, cairo_create, (cairo_surface_t * target), (target), nullptr)                 \
    X(cairo_font_options_t*, cairo_font_options_create, (void), (), nullptr)                 \
    X(cairo_surface_t*, cairo_image_surface_create, (cairo_format_t format, int w, int h),   \
      (format, w, h), nullptr)                                                               \
    X(unsigned char*, cairo_image_surface_get_data, (cairo_surface_t * s), (s), nullptr)     \
    X(int, cairo_image_surface_get_height, (cairo_surface_t * s), (s), 0)                    \
    X(int, cairo_image_surface_get_stride, (cairo_surface_t * s), (s), 0)                    \
    X(int, cairo_image_surface_get_width, (cairo_surface_t * s), (s), 0)                     \
    X(cairo_status_t, cairo_status, (cairo_t * cr), (cr), CAIRO_STATUS_NO_MEMORY)            \
    X(cairo_status_t, cairo_surface_status, (cairo_surface_t * s), (s), CAIRO_STATUS_NO_MEMORY) \
    X(const char*, cairo_status_to_string, (cairo_status_t status), (status), nullptr)       \
    X(cairo_surface_t*, cairo_svg_surface_create_for_stream,                                 \
      (cairo_write_func_t write, void* closure, double w, double h), (write, closure, w, h), \
      nullptr)

#define TIKKO_CAIRO_VOID_CALLS(X)                                                            \
    X(cairo_close_path, (cairo_t * cr), (cr))                                                \
    X(cairo_debug_reset_static_data, (void), ())                                             \
    X(cairo_destroy, (cairo_t * cr), (cr))                                                   \
    X(cairo_fill, (cairo_t * cr), (cr))                                                      \
    X(cairo_font_options_destroy, (cairo_font_options_t * o), (o))                           \
    X(cairo_font_options_set_antialias, (cairo_font_options_t * o, cairo_antialias_t a),     \
      (o, a))                                                                                \
    X(cairo_font_options_set_hint_metrics, (cairo_font_options_t * o, cairo_hint_metrics_t m), \
      (o, m))                                                                                \
    X(cairo_font_options_set_hint_style, (cairo_font_options_t * o, cairo_hint_style_t s),   \
      (o, s))                                                                                \
    X(cairo_line_to, (cairo_t * cr, double x, double y), (cr, x, y))                         \
    X(cairo_move_to, (cairo_t * cr, double x, double y), (cr, x, y))                         \
    X(cairo_new_path, (cairo_t * cr), (cr))                                                  \
    X(cairo_paint, (cairo_t * cr), (cr))                                                     \
    X(cairo_rectangle, (cairo_t * cr, double x, double y, double w, double h), (cr, x, y, w, h)) \
    X(cairo_select_font_face,                                                                \
      (cairo_t * cr, const char* family, cairo_font_slant_t slant, cairo_font_weight_t weight), \
      (cr, family, slant, weight))                                                           \
    X(cairo_set_font_options, (cairo_t * cr, const cairo_font_options_t* o), (cr, o))        \
    X(cairo_set_font_size, (cairo_t * cr, double size), (cr, size))                          \
    X(cairo_set_line_width, (cairo_t * cr, double w), (cr, w))                               \
    X(cairo_set_source_rgb, (cairo_t * cr, double r, double g, double b), (cr, r, g, b))     \
    X(cairo_show_text, (cairo_t * cr, const char* utf8), (cr, utf8))                         \
    X(cairo_stroke, (cairo_t * cr), (cr))                                                    \
    X(cairo_surface_destroy, (cairo_surface_t * s), (s))                                     \
    X(cairo_surface_finish, (cairo_surface_t * s), (s))                                      \
    X(cairo_surface_flush, (cairo_surface_t * s), (s))                                       \
    X(cairo_svg_surface_restrict_to_version, (cairo_surface_t * s, cairo_svg_version_t v),   \
      (s, v))                                                                                \
    X(cairo_svg_surface_set_document_unit, (cairo_surface_t * s, cairo_svg_unit_t u), (s, u)) \
    X(cairo_text_extents, (cairo_t * cr, const char* utf8, cairo_text_extents_t* e),         \
      (cr, utf8, e))

namespace {

// The library's functions, null where it or a function is missing.
struct CairoCalls {
    bool loaded = false;   // every one of them found
    decltype(&::FcFini) FcFini = nullptr;
    TIKKO_CAIRO_CALLS(LAZY_SLOT)
    TIKKO_CAIRO_VOID_CALLS(LAZY_VOID_SLOT)
};

#define TIKKO_CAIRO_FOUND(Ret, Name, ...) &&c.Name
#define TIKKO_CAIRO_VOID_FOUND(Name, ...) &&c.Name

CairoCalls Load() {
    CairoCalls c;
    void* lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return c;
    TIKKO_CAIRO_CALLS(LAZY_FIND)
    TIKKO_CAIRO_VOID_CALLS(LAZY_VOID_FIND)
    c.loaded = true TIKKO_CAIRO_CALLS(TIKKO_CAIRO_FOUND) TIKKO_CAIRO_VOID_CALLS(TIKKO_CAIRO_VOID_FOUND);
    // cairo brought fontconfig in; this finds the one already there.
    if (void* fc = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL))
        c.FcFini = reinterpret_cast<decltype(c.FcFini)>(dlsym(fc, "FcFini"));
    return c;
}

// Opened by the first call and kept to the end.
const CairoCalls& Cairo() {
    static const CairoCalls calls = Load();
    return calls;
}

}  // namespace

bool ChartPainterLoaded() {
    return Cairo().loaded;
}

#define TIKKO_CAIRO_FORWARD(...) LAZY_FORWARD(Cairo, , __VA_ARGS__)
#define TIKKO_CAIRO_VOID_FORWARD(...) LAZY_VOID_FORWARD(Cairo, , __VA_ARGS__)
TIKKO_CAIRO_CALLS(TIKKO_CAIRO_FORWARD)
TIKKO_CAIRO_VOID_CALLS(TIKKO_CAIRO_VOID_FORWARD)
#undef TIKKO_CAIRO_VOID_FORWARD
#undef TIKKO_CAIRO_FORWARD

void FcFini(void) {
    if (const auto fn = Cairo().FcFini) fn();
}
