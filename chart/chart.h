// The laps of a lap file as a chart: `--export svg` and `--export png`.
#pragma once

// True for the formats ExportChart knows: "svg" and "png".
bool ChartFormatOk(const char* format);
// Writes the chart of the laps of `name` to `output` (standard output when null); the
// exit code, as ExportLaps has them: 1 when the file cannot be read or the chart cannot
// be written, with a message on standard error and the output left as it was.
int ExportChart(const char* format, const char* name, const char* output);
