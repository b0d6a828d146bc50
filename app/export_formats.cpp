#include "app/export_formats.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "chart/chart.h"
#include "timer/export.h"

namespace {

int ExportSvg(const char* lapFile, const char* output) {
    return ExportChart("svg", lapFile, output);
}
// A picture's bytes in a terminal only garble it: they go to a file or a pipe, as a
// compressor's do.
int ExportPng(const char* lapFile, const char* output) {
    if (!output && isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "tikko: a PNG is not written to a terminal: use --output FILE, "
                             "or redirect standard output\n");
        return 2;
    }
    return ExportChart("png", lapFile, output);
}

// In the order of the help. A new format is a row here and its writer.
constexpr ExportFormat ExportFormats[] = {
    {"csv", ExportCsv},
    {"json", ExportJson},
    {"svg", ExportSvg},
    {"png", ExportPng},
};

}  // namespace

const ExportFormat* ExportFormatNamed(const char* name) {
    // The match is exact: "CSV" finds nothing, and neither does a null name.
    for (const ExportFormat& f : ExportFormats)
        if (name && !std::strcmp(name, f.name)) return &f;
    return nullptr;
}

// Called while app/cmdline.cpp initialises its globals, so the table must stay constexpr to be
// ready by then.
std::string ExportFormatNames(const char* sep) {
    std::string names;
    for (const ExportFormat& f : ExportFormats) {
        if (!names.empty()) names += sep;
        names += f.name;
    }
    return names;
}
