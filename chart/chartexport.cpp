#include <cerrno>
#include <cstring>
#include <string>
#include "chart/chart.h"
#include "chart/chartfile.h"
#include "chart/chartpaint.h"
#include "machine/outfile.h"

bool ChartFormatOk(const char* format) {
    return format && (!std::strcmp(format, "svg") || !std::strcmp(format, "png"));
}

// cairo's own failure, in one line.
static int CairoFailed(const std::string& why) {
    std::fprintf(stderr, "tikko: cairo could not draw the chart: %s\n", why.c_str());
    return 1;
}

// Writes `chart` as `format` to the output; the exit code.
static int WriteChart(const char* format, const Chart& chart, const char* output) {
    OUTFILE out;
    if (!outopen(&out, output)) {
        std::fprintf(stderr, "tikko: cannot write %s: %s\n", output, std::strerror(errno));
        return 1;
    }
    errno = 0;
    std::string why;
    const bool made = !std::strcmp(format, "svg") ? WriteChartSvg(chart, out.f, &why)
                                                  : WriteChartPng(chart, out.f, &why);
    // A failure that is no system call's (libpng's own) still needs a reason.
    const int e = errno ? errno : EIO;
    // Nothing was written then: the output is thrown away, or standard output left empty.
    if (!why.empty()) {
        outclose(&out, false);
        return CairoFailed(why);
    }
    if (!outclose(&out, made)) {
        if (!made) errno = e;
        std::fprintf(stderr, "tikko: cannot write %s: %s\n", out.name.c_str(), std::strerror(errno));
        return 1;
    }
    return 0;
}

int ExportChart(const char* format, const char* name, const char* output) {
    if (!ChartFormatOk(format)) {
        std::fprintf(stderr, "tikko: unknown export format %s\n", format ? format : "");
        return 2;
    }
    // The whole file is read before the output is touched, and summed up on the way in a
    // fixed number of bins, so the memory is the same for any length.
    if (!ChartPainterLoaded()) {
        std::fprintf(stderr, "tikko: the chart needs cairo (libcairo.so.2), which cannot be loaded\n");
        return 1;
    }
    ChartSeries series;
    if (!ReadChartSeries(name, &series)) {
        std::fprintf(stderr, "tikko: cannot read %s: %s\n", name, std::strerror(errno));
        return 1;
    }
    std::string why;
    const Chart chart = LayOutChart(series, name, ChartTextWidth(&why));
    const int status = why.empty() ? WriteChart(format, chart, output) : CairoFailed(why);
    ReleaseChartFonts();
    return status;
}
