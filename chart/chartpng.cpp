#include <cairo.h>
#include <png.h>
#include <vector>
#include "chart/chartfile.h"
#include "chart/chartpaint.h"
#include "machine/version.h"

namespace {

void WriteData(png_structp png, png_bytep data, png_size_t length) {
    FILE* out = static_cast<FILE*>(png_get_io_ptr(png));
    // png_error does not return: it calls Fail, which jumps back to the setjmp in Encode.
    if (std::fwrite(data, 1, length, out) != length) png_error(png, "write failed");
}

void Flush(png_structp) {}

// Eight-bit RGB rows from cairo's pixels (0x00RRGGBB words), w x h of them; empty when
// the surface holds no such picture.
std::vector<png_byte> RgbRows(cairo_surface_t* surface, int w, int h) {
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    if (!data || cairo_image_surface_get_width(surface) != w ||
        cairo_image_surface_get_height(surface) != h || stride < 4 * w)
        return {};
    std::vector<png_byte> rgb((size_t)w * h * 3);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + (size_t)y * stride);
        png_byte* o = &rgb[(size_t)y * w * 3];
        for (int x = 0; x < w; ++x) {
            *o++ = row[x] >> 16 & 0xFF;
            *o++ = row[x] >> 8 & 0xFF;
            *o++ = row[x] & 0xFF;
        }
    }
    return rgb;
}

// libpng reports errors by longjmp, and says nothing here: the caller tells what failed.
void Fail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void Warn(png_structp, png_const_charp) {}

// Nothing that needs destroying lives in here, since a failure jumps out of it.
bool Encode(png_structp png, png_infop info, int width, int height, png_text* text, int texts,
            const std::vector<png_byte>& rgb, FILE* out) {
    // The first pass gets 0 here; a later png_longjmp comes back with 1. It must stand before the
    // libpng calls below, which may jump.
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, out, WriteData, Flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Set before png_write_info, so that the texts go out ahead of the pixels.
    png_set_text(png, info, text, texts);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgb[(size_t)y * width * 3]));
    png_write_end(png, info);
    return true;
}

// The chart painted on an image surface, as RGB rows; empty with the reason in `*why`
// when cairo could not paint it.
std::vector<png_byte> Paint(const Chart& chart, std::string* why) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, chart.width, chart.height);
    *why = CairoFailure(surface);
    if (!why->empty()) {
        if (surface) cairo_surface_destroy(surface);
        return {};
    }
    cairo_t* cr = cairo_create(surface);
    if (cr) PaintChart(cr, chart);
    *why = CairoFailure(surface, cr);
    if (cr) cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (why->empty()) *why = CairoFailure(surface);
    std::vector<png_byte> rgb;
    if (why->empty()) rgb = RgbRows(surface, chart.width, chart.height);
    if (why->empty() && rgb.empty()) *why = "its image surface holds no picture";
    cairo_surface_destroy(surface);
    return rgb;
}

}  // namespace

bool WriteChartPng(const Chart& chart, FILE* out, std::string* why) {
    const std::vector<png_byte> rgb = Paint(chart, why);
    if (!why->empty()) return false;
    std::string title = chart.title, figures = chart.figures, software = "tikko " TIKKO_VERSION;
    const struct {
        const char* key;
        std::string* value;
    } fields[] = {{"Title", &title}, {"Description", &figures}, {"Software", &software}};
    png_text text[3] = {};
    for (int k = 0; k < 3; ++k) {
        // International text: the file name may be any UTF-8.
        text[k].compression = PNG_ITXT_COMPRESSION_NONE;
        text[k].key = const_cast<char*>(fields[k].key);
        text[k].text = fields[k].value->data();
        text[k].itxt_length = fields[k].value->size();
        text[k].lang = const_cast<char*>("");
        text[k].lang_key = const_cast<char*>("");
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = info && Encode(png, info, chart.width, chart.height, text, 3, rgb, out);
    png_destroy_write_struct(&png, &info);
    return ok;
}
