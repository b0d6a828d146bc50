// The formats of --export, one row each: the name the option takes and the writer.
#pragma once
#include <string>

struct ExportFormat {
    const char* name;
    // Writes the laps of the lap file, or their chart, to `output` (standard output when
    // null); returns the exit status.
    int (*write)(const char* lapFile, const char* output);
};

// The format of this name, or null.
const ExportFormat* ExportFormatNamed(const char* name);
// The names, in the table's order, with `sep` between them: "csv|json|svg|png".
std::string ExportFormatNames(const char* sep);
