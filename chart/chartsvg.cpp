#include <cairo-svg.h>
#include <cairo.h>
#include "chart/chartfile.h"
#include "chart/chartpaint.h"
#include "chart/charttext.h"

namespace {

// Passes cairo's SVG on to the file, with a title and a description put in as the first
// children of the root element (cairo writes none).
struct SvgStream {
    FILE* out = nullptr;
    std::string meta;
    std::string head;   // what came before the end of the root element's start tag
    bool passing = false;
};

bool Put(FILE* out, const char* p, size_t n) {
    return std::fwrite(p, 1, n, out) == n;
}

cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
    SvgStream* s = static_cast<SvgStream*>(closure);
    const char* p = reinterpret_cast<const char*>(data);
    if (!s->passing) {
        s->head.append(p, length);
        const size_t root = s->head.find("<svg");
        const size_t end = root == std::string::npos ? root : s->head.find('>', root);
        if (end == std::string::npos) return CAIRO_STATUS_SUCCESS;
        s->passing = true;
        const bool ok = Put(s->out, s->head.data(), end + 1) &&
                        Put(s->out, s->meta.data(), s->meta.size()) &&
                        Put(s->out, s->head.data() + end + 1, s->head.size() - end - 1);
        return ok ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
    }
    return Put(s->out, p, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool WriteChartSvg(const Chart& chart, FILE* out) {
    SvgStream stream;
    stream.out = out;
    stream.meta = "\n<title>" + XmlText(chart.title) + "</title>\n<desc>" +
                  XmlText(chart.figures) + "</desc>";
    cairo_surface_t* surface =
        cairo_svg_surface_create_for_stream(Write, &stream, chart.width, chart.height);
    cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
    // Pixels, as the PNG has them, where cairo would say points.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    PaintChart(cr, chart);
    bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    ok = ok && cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (ok && !stream.passing) ok = Put(out, stream.head.data(), stream.head.size());
    return ok;
}
