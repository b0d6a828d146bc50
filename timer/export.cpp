// Lap export: the lap file read as the restore reads it, written as CSV or JSON.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "timer/export.h"
#include "machine/dosfile.h"
#include "machine/outfile.h"
#include "machine/stop.h"
#include "machine/utf8.h"

// The same reads and the same check as the restore, so that a long line splits into the
// same pieces and every lap gets the number the watch gives it.
bool OpenLapRows(LapRowReader* r, const char* name) {
    r->number = 0;
    return OpenLapLines(&r->lines, name);
}

void SaySkippedLines(const char* name, const LapRowReader* r) {
    const LapSkips skips = SkippedLines(&r->lines);
    if (skips.count == 1)
        std::fprintf(stderr, "tikko: %s: 1 line is not a lap line and was skipped (line %lld)\n",
                     name, skips.first);
    else if (skips.count > 1)
        std::fprintf(stderr,
                     "tikko: %s: %lld lines are not lap lines and were skipped (the first is "
                     "line %lld)\n",
                     name, skips.count, skips.first);
}

void CloseLapRows(LapRowReader* r) { CloseLapLines(&r->lines); }

bool ReadLapRows(const char* name, std::vector<LapRow>* rows) {
    rows->clear();
    LapRowReader r;
    if (!OpenLapRows(&r, name)) return false;
    LapRow row;
    while (NextLapRow(&r, &row)) rows->push_back(row);
    CloseLapRows(&r);
    return true;
}

// Figures written digit by digit: an export of millions of laps is mostly this.
static char* PutNumber(char* o, long long v) {
    if (v < 0) {
        *o++ = '-';
        v = -v;
    }
    char d[24];
    int n = 0;
    do d[n++] = (char)('0' + v % 10);
    while ((v /= 10) > 0);
    while (n > 0) *o++ = d[--n];
    return o;
}

static char* PutTwo(char* o, long v) {
    *o++ = (char)('0' + v / 10);
    *o++ = (char)('0' + v % 10);
    return o;
}

// H:MM:SS.hh, and seconds with two decimals; what snprintf gives with "%ld:%02ld:%02ld.%02ld"
// and "%ld.%02ld".
static char* PutTime(char* o, long hund) {
    if (hund < 0) return o + std::sprintf(o, "%ld:%02ld:%02ld.%02ld", hund / 360000,
                                          hund / 6000 % 60, hund / 100 % 60, hund % 100);
    o = PutNumber(o, hund / 360000);
    *o++ = ':';
    o = PutTwo(o, hund / 6000 % 60);
    *o++ = ':';
    o = PutTwo(o, hund / 100 % 60);
    *o++ = '.';
    return PutTwo(o, hund % 100);
}

static char* PutSeconds(char* o, long hund) {
    if (hund < 0) return o + std::sprintf(o, "%ld.%02ld", hund / 100, hund % 100);
    o = PutNumber(o, hund / 100);
    *o++ = '.';
    return PutTwo(o, hund % 100);
}

static char* PutText(char* o, const char* s) {
    while (*s) *o++ = *s++;
    return o;
}

std::string LapTimeText(long hund) {
    char s[48];
    return std::string(s, PutTime(s, hund));
}

std::string LapSecondsText(long hund) {
    char s[48];
    return std::string(s, PutSeconds(s, hund));
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t k = 0; k < n;) {
        const unsigned char c = p[k];
        size_t bad = 0;
        const size_t len = Utf8CharLength(p + k, n - k, &bad);
        if (len == 0) {
            // One replacement for the longest piece that began a character, as decoders
            // commonly do.
            out += "\\ufffd";
            k += bad;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7F) {
            char e[8];
            std::snprintf(e, sizeof e, "\\u%04x", c);
            out += e;
        } else {
            out.append(s, k, len);
        }
        k += len;
    }
    return out + "\"";
}

const char* const CsvHeader = "lap,lap_time,total_time,lap_seconds,total_seconds\r\n";

// The longest row either format writes, with room to spare.
constexpr size_t RowRoom = 256;

static char* PutCsvRow(char* o, const LapRow& r) {
    o = PutNumber(o, r.lap);
    *o++ = ',';
    o = PutTime(o, r.lapHund);
    *o++ = ',';
    o = PutTime(o, r.totalHund);
    *o++ = ',';
    o = PutSeconds(o, r.lapHund);
    *o++ = ',';
    o = PutSeconds(o, r.totalHund);
    return PutText(o, "\r\n");
}

static char* PutJsonRow(char* o, const LapRow& r, bool first) {
    o = PutText(o, first ? "\n    {\"lap\": " : ",\n    {\"lap\": ");
    o = PutNumber(o, r.lap);
    o = PutText(o, ", \"lap_time\": \"");
    o = PutTime(o, r.lapHund);
    o = PutText(o, "\", \"total_time\": \"");
    o = PutTime(o, r.totalHund);
    o = PutText(o, "\", \"lap_seconds\": ");
    o = PutSeconds(o, r.lapHund);
    o = PutText(o, ", \"total_seconds\": ");
    o = PutSeconds(o, r.totalHund);
    return PutText(o, "}");
}

std::string CsvRow(const LapRow& r) {
    char s[RowRoom];
    return std::string(s, PutCsvRow(s, r));
}

std::string FormatCsv(const std::vector<LapRow>& rows) {
    std::string out = CsvHeader;
    for (const LapRow& r : rows) out += CsvRow(r);
    return out;
}

void LapFigures::Add(const LapRow& r) {
    if (n == 0 || r.lapHund < best.lapHund) best = r;
    if (n == 0 || r.lapHund > worst.lapHund) worst = r;
    sum += r.lapHund;
    n++;
}

long LapFigures::Mean() const {
    // In integers throughout.
    return n ? (long)((2 * sum + n) / (2 * n)) : 0;
}

static std::string LapRef(const LapRow& r) {
    return "{\"lap\": " + std::to_string(r.lap) + ", \"lap_time\": \"" + LapTimeText(r.lapHund) +
           "\"}";
}

std::string JsonHead(const std::string& file) {
    return "{\n  \"file\": " + JsonString(file) + ",\n  \"laps\": [";
}

std::string JsonRow(const LapRow& r, bool first) {
    char s[RowRoom];
    return std::string(s, PutJsonRow(s, r, first));
}

std::string JsonTail(const LapFigures& f) {
    if (f.n == 0) return "]\n}\n";
    const long mean = f.Mean();
    return "\n  ],\n  \"best\": " + LapRef(f.best) + ",\n  \"worst\": " + LapRef(f.worst) +
           ",\n  \"mean_lap_seconds\": " + LapSecondsText(mean) + "\n}\n";
}

std::string FormatJson(const std::string& file, const std::vector<LapRow>& rows) {
    std::string out = JsonHead(file);
    LapFigures figures;
    for (const LapRow& r : rows) {
        out += JsonRow(r, figures.n == 0);
        figures.Add(r);
    }
    return out + JsonTail(figures);
}

static bool Put(FILE* out, const std::string& s) {
    return std::fwrite(s.data(), 1, s.size(), out) == s.size();
}

static bool PutBytes(FILE* out, const char* bytes, const char* end) {
    return std::fwrite(bytes, 1, end - bytes, out) == (size_t)(end - bytes);
}

// Row by row, from the file to the output through a buffer of a fixed size: the memory
// used is the same for a lap file of any length.
static int ExportLaps(bool json, const char* name, const char* output) {
    IgnoreFileSizeSignal();
    LapRowReader rows;
    if (!OpenLapRows(&rows, name)) {
        std::fprintf(stderr, "tikko: cannot read %s: %s\n", name, std::strerror(errno));
        return 1;
    }
    OUTFILE out;
    if (!outopen(&out, output)) {
        std::fprintf(stderr, "tikko: cannot write %s: %s\n", output, std::strerror(errno));
        CloseLapRows(&rows);
        return 1;
    }
    bool ok = Put(out.f, json ? JsonHead(name) : CsvHeader);
    LapFigures figures;
    static char buf[1 << 16];
    char* o = buf;
    LapRow r;
    while (ok && NextLapRow(&rows, &r)) {
        o = json ? PutJsonRow(o, r, figures.n == 0) : PutCsvRow(o, r);
        figures.Add(r);
        if (o - buf > (long)(sizeof buf - RowRoom)) {
            ok = PutBytes(out.f, buf, o);
            o = buf;
        }
    }
    if (ok) SaySkippedLines(name, &rows);
    CloseLapRows(&rows);
    if (ok) ok = PutBytes(out.f, buf, o);
    if (ok && json) ok = Put(out.f, JsonTail(figures));
    if (!outclose(&out, ok)) {
        std::fprintf(stderr, "tikko: cannot write %s: %s\n", out.name.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

int ExportCsv(const char* name, const char* output) { return ExportLaps(false, name, output); }
int ExportJson(const char* name, const char* output) { return ExportLaps(true, name, output); }
