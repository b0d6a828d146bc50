// Lap export: the lap file read as the restore reads it, written as CSV or JSON.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include "timer/export.h"
#include "timer/lapline.h"
#include "timer/timeval.h"
#include "machine/dosfile.h"
#include "machine/outfile.h"

static long Hundredths(const char* text) {
    struct time t;
    SReadTime(&t, text);
    return ((t.ti_hour * 60L + t.ti_min) * 60L + t.ti_sec) * 100L + t.ti_hund;
}

bool ReadLapRows(const char* name, std::vector<LapRow>* rows) {
    rows->clear();
    DFILE* f = dfopen(name, "r");
    if (!f) return false;
    // The same reads and the same check as the restore, so that a long line splits into
    // the same pieces and every lap gets the number the watch gives it.
    char s[LapReadLimit];
    while (dfgets(s, sizeof s, f)) {
        if (!LapLineOk(s)) continue;
        rows->push_back({(int)rows->size() + 1, Hundredths(s), Hundredths(s + 12)});
    }
    dfclose(f);
    return true;
}

std::string LapTimeText(long hund) {
    char s[32];
    std::snprintf(s, sizeof s, "%ld:%02ld:%02ld.%02ld", hund / 360000, hund / 6000 % 60,
                  hund / 100 % 60, hund % 100);
    return s;
}

std::string LapSecondsText(long hund) {
    char s[32];
    std::snprintf(s, sizeof s, "%ld.%02ld", hund / 100, hund % 100);
    return s;
}

// Length of the well-formed UTF-8 sequence at p (n bytes left), or 0 when there is none;
// *prefix then tells how many bytes start a sequence that never completes.
static size_t Utf8Length(const unsigned char* p, size_t n, size_t* prefix) {
    *prefix = 0;
    const unsigned char b = p[0];
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;   // the range of the second byte
    if (b < 0x80) return 1;
    if (b >= 0xC2 && b <= 0xDF) len = 2;
    else if (b >= 0xE0 && b <= 0xEF) {
        len = 3;
        if (b == 0xE0) lo = 0xA0;   // no overlong forms
        if (b == 0xED) hi = 0x9F;   // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;   // nothing above U+10FFFF
    } else {
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        const unsigned char c = k < n ? p[k] : 0;
        if (k < n && c >= (k == 1 ? lo : 0x80) && c <= (k == 1 ? hi : 0xBF)) continue;
        *prefix = k;
        return 0;
    }
    return len;
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t k = 0; k < n;) {
        const unsigned char c = p[k];
        size_t prefix;
        const size_t len = Utf8Length(p + k, n - k, &prefix);
        if (len == 0) {
            // One replacement for the longest piece that began a character, as decoders
            // commonly do.
            out += "\\ufffd";
            k += prefix ? prefix : 1;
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

std::string CsvRow(const LapRow& r) {
    return std::to_string(r.lap) + "," + LapTimeText(r.lapHund) + "," +
           LapTimeText(r.totalHund) + "," + LapSecondsText(r.lapHund) + "," +
           LapSecondsText(r.totalHund) + "\r\n";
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
    return std::string(first ? "\n    " : ",\n    ") + "{\"lap\": " + std::to_string(r.lap) +
           ", \"lap_time\": \"" + LapTimeText(r.lapHund) + "\", \"total_time\": \"" +
           LapTimeText(r.totalHund) + "\", \"lap_seconds\": " + LapSecondsText(r.lapHund) +
           ", \"total_seconds\": " + LapSecondsText(r.totalHund) + "}";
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

// Row by row, from the file to the output: the memory used is the same for a lap
// file of any length.
static int ExportLaps(bool json, const char* name, const char* output) {
    DFILE* f = dfopen(name, "r");
    if (!f) {
        std::fprintf(stderr, "tikko: cannot read %s: %s\n", name, std::strerror(errno));
        return 1;
    }
    OUTFILE out;
    if (!outopen(&out, output)) {
        std::fprintf(stderr, "tikko: cannot write %s: %s\n", output, std::strerror(errno));
        dfclose(f);
        return 1;
    }
    bool ok = Put(out.f, json ? JsonHead(name) : CsvHeader);
    LapFigures figures;
    // The same reads and the same check as the restore, so that a long line splits into
    // the same pieces and every lap gets the number the watch gives it.
    char s[LapReadLimit];
    while (ok && dfgets(s, sizeof s, f)) {
        if (!LapLineOk(s)) continue;
        const LapRow r = {(int)figures.n + 1, Hundredths(s), Hundredths(s + 12)};
        ok = Put(out.f, json ? JsonRow(r, figures.n == 0) : CsvRow(r));
        figures.Add(r);
    }
    dfclose(f);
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
