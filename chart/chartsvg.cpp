#include <cairo-svg.h>
#include <cairo.h>
#include "chart/chartfile.h"
#include "chart/chartpaint.h"
#include "chart/charttext.h"

namespace {

// Gathers cairo's SVG, which is written out only once cairo has finished it whole.
cairo_status_t Gather(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The chart as cairo writes its SVG; empty with the reason in `*why` when it could not.
std::string Paint(const Chart& chart, std::string* why) {
    std::string svg;
    cairo_surface_t* surface =
        cairo_svg_surface_create_for_stream(Gather, &svg, chart.width, chart.height);
    *why = CairoFailure(surface);
    if (!why->empty()) {
        if (surface) cairo_surface_destroy(surface);
        return "";
    }
    cairo_svg_surface_restrict_to_version(surface, CAIRO_SVG_VERSION_1_1);
    // Pixels, as the PNG has them, where cairo would say points.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    if (cr) PaintChart(cr, chart);
    *why = CairoFailure(surface, cr);
    if (cr) cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (why->empty()) *why = CairoFailure(surface);
    cairo_surface_destroy(surface);
    if (why->empty() && svg.find("</svg>") == std::string::npos) *why = "it wrote no whole SVG";
    return why->empty() ? svg : "";
}

bool Put(FILE* out, const char* p, size_t n) {
    return std::fwrite(p, 1, n, out) == n;
}

}  // namespace

bool WriteChartSvg(const Chart& chart, FILE* out, std::string* why) {
    const std::string svg = Paint(chart, why);
    if (!why->empty()) return false;
    // A title and a description as the first children of the root element (cairo writes
    // none).
    const size_t root = svg.find("<svg"), end = root == std::string::npos ? root : svg.find('>', root);
    if (end == std::string::npos) {
        *why = "its SVG has no root element";
        return false;
    }
    const std::string meta = "\n<title>" + XmlText(chart.title) + "</title>\n<desc>" +
                             XmlText(chart.figures) + "</desc>";
    return Put(out, svg.data(), end + 1) && Put(out, meta.data(), meta.size()) &&
           Put(out, svg.data() + end + 1, svg.size() - end - 1);
}
