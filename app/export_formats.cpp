#include "app/export_formats.h"

#include <cstring>

#include "timer/export.h"

namespace {

// In the order of the help. A new format is a row here and its writer.
constexpr ExportFormat ExportFormats[] = {
    {"csv", ExportCsv},
    {"json", ExportJson},
};

}  // namespace

const ExportFormat* ExportFormatNamed(const char* name) {
    for (const ExportFormat& f : ExportFormats)
        if (name && !std::strcmp(name, f.name)) return &f;
    return nullptr;
}

std::string ExportFormatNames(const char* sep) {
    std::string names;
    for (const ExportFormat& f : ExportFormats) {
        if (!names.empty()) names += sep;
        names += f.name;
    }
    return names;
}
