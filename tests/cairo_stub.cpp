// A cairo that fails, loaded by the program in place of libcairo.so.2 (LD_LIBRARY_PATH)
// for the chart's failure tests: each of the calls the chart makes, none of which draws.
// TIKKO_CAIRO_STUB says how it fails:
//   error   as cairo does when out of memory: every surface and context in error
//   hollow  as an empty stub does: everything well, but no pixels and no SVG
#include <cairo-svg.h>
#include <cairo.h>
#include <cstdlib>
#include <cstring>

struct _cairo {
    int unused;
};
struct _cairo_surface {
    int unused;
};
struct _cairo_font_options {
    int unused;
};

namespace {

_cairo context;
_cairo_surface surface;
_cairo_font_options options;

bool Hollow() {
    const char* mode = std::getenv("TIKKO_CAIRO_STUB");
    return mode && !std::strcmp(mode, "hollow");
}

cairo_status_t Status() {
    return Hollow() ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_NO_MEMORY;
}

}  // namespace

extern "C" {

cairo_t* cairo_create(cairo_surface_t*) { return &context; }
cairo_font_options_t* cairo_font_options_create(void) { return &options; }
cairo_surface_t* cairo_image_surface_create(cairo_format_t, int, int) { return &surface; }
cairo_surface_t* cairo_svg_surface_create_for_stream(cairo_write_func_t, void*, double, double) {
    return &surface;
}
unsigned char* cairo_image_surface_get_data(cairo_surface_t*) { return nullptr; }
int cairo_image_surface_get_height(cairo_surface_t*) { return 0; }
int cairo_image_surface_get_stride(cairo_surface_t*) { return 0; }
int cairo_image_surface_get_width(cairo_surface_t*) { return 0; }
cairo_status_t cairo_status(cairo_t*) { return Status(); }
cairo_status_t cairo_surface_status(cairo_surface_t*) { return Status(); }
const char* cairo_status_to_string(cairo_status_t s) {
    return s == CAIRO_STATUS_NO_MEMORY ? "out of memory" : "no error has occurred";
}
// A cairo in error leaves the extents zero; an empty stub leaves them as they were.
void cairo_text_extents(cairo_t*, const char*, cairo_text_extents_t* e) {
    if (!Hollow()) std::memset(e, 0, sizeof *e);
}

void cairo_close_path(cairo_t*) {}
void cairo_debug_reset_static_data(void) {}
void cairo_destroy(cairo_t*) {}
void cairo_fill(cairo_t*) {}
void cairo_font_options_destroy(cairo_font_options_t*) {}
void cairo_font_options_set_antialias(cairo_font_options_t*, cairo_antialias_t) {}
void cairo_font_options_set_hint_metrics(cairo_font_options_t*, cairo_hint_metrics_t) {}
void cairo_font_options_set_hint_style(cairo_font_options_t*, cairo_hint_style_t) {}
void cairo_line_to(cairo_t*, double, double) {}
void cairo_move_to(cairo_t*, double, double) {}
void cairo_new_path(cairo_t*) {}
void cairo_paint(cairo_t*) {}
void cairo_rectangle(cairo_t*, double, double, double, double) {}
void cairo_select_font_face(cairo_t*, const char*, cairo_font_slant_t, cairo_font_weight_t) {}
void cairo_set_font_options(cairo_t*, const cairo_font_options_t*) {}
void cairo_set_font_size(cairo_t*, double) {}
void cairo_set_line_width(cairo_t*, double) {}
void cairo_set_source_rgb(cairo_t*, double, double, double) {}
void cairo_show_text(cairo_t*, const char*) {}
void cairo_stroke(cairo_t*) {}
void cairo_surface_destroy(cairo_surface_t*) {}
void cairo_surface_finish(cairo_surface_t*) {}
void cairo_surface_flush(cairo_surface_t*) {}
void cairo_svg_surface_restrict_to_version(cairo_surface_t*, cairo_svg_version_t) {}
void cairo_svg_surface_set_document_unit(cairo_surface_t*, cairo_svg_unit_t) {}

}  // extern "C"
