// Lap export: the lap file read as the restore reads it, written as CSV or JSON.
#include <cerrno>
#include <cstdint>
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
    // The numbering starts from zero at each open, so a reader that is used again does not carry
    // on from its former file.
    r->number = 0;
    return OpenLapLines(&r->lines, name);
}

// Call it once the rows have been read and before CloseLapRows, since the tally is taken from
// r->lines. With nothing skipped it prints nothing.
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
    // Emptied before the open, so after a failure the caller holds no rows of an earlier file.
    rows->clear();
    LapRowReader r;
    if (!OpenLapRows(&r, name)) return false;
    LapRow row;
    while (NextLapRow(&r, &row)) rows->push_back(row);
    CloseLapRows(&r);
    return true;
}

// Figures written two digits at a time from a table: an export of millions of laps is
// mostly this.
static constexpr struct DigitPairs {
    // The pairs 00 to 99 back to back, without a terminating zero: 47 sits at d[94] and d[95].
    char d[200];
    constexpr DigitPairs() : d() {
        for (int k = 0; k < 100; ++k) {
            d[2 * k] = (char)('0' + k / 10);
            d[2 * k + 1] = (char)('0' + k % 10);
        }
    }
} Pairs;

// Like the other Put functions here, it writes at o and returns the place after its last
// character, so calls chain without a length being measured. v must lie in 0 to 99, or the copy
// reads outside the table.
static char* PutTwo(char* o, long v) {
    std::memcpy(o, Pairs.d + 2 * v, 2);
    return o + 2;
}

// Zero counts as one digit. Ten is enough for the last case, as the largest 32-bit value is
// 4294967295.
static int Digits(uint32_t v) {
    return v < 10          ? 1
           : v < 100       ? 2
           : v < 1000      ? 3
           : v < 10000     ? 4
           : v < 100000    ? 5
           : v < 1000000   ? 6
           : v < 10000000  ? 7
           : v < 100000000 ? 8
           : v < 1000000000 ? 9
                            : 10;
}

// In 32 bits, where the divisions by constants are quickest.
static char* PutDigits(char* o, uint32_t v) {
    // The width is needed first because the digits are filled in from the right. For 12345, n is
    // 5: 45 goes to o+3, 23 to o+1, and the 1 left over to o.
    const int n = Digits(v);
    char* p = o + n;
    while (v >= 100) {
        const uint32_t q = v / 100;
        p -= 2;
        std::memcpy(p, Pairs.d + 2 * (v - q * 100), 2);
        v = q;
    }
    // Here v is below 100. A single digit must not take the table's pair, which would put a zero
    // in front of it, one place before o.
    if (v >= 10) std::memcpy(p - 2, Pairs.d + 2 * v, 2);
    else p[-1] = (char)('0' + v);
    return o + n;
}

static char* PutNumber(char* o, long long v) {
    if (v >= 0 && v <= (long long)UINT32_MAX) return PutDigits(o, (uint32_t)v);
    // Negative and larger numbers come here. sprintf also writes a terminating zero after the
    // digits, which needs room but is not counted in the returned place.
    return o + std::sprintf(o, "%lld", v);
}

// A time in hundredths taken apart once for both its forms, in 32 bits where it fits.
struct Clock {
    long hund;
    // When false, seconds and hundredths stay 0 and mean nothing; PutTime and PutSeconds then work
    // from hund.
    bool fits;
    uint32_t seconds, hundredths;
};

static Clock ClockOf(long hund) {
    Clock c{hund, hund >= 0 && hund <= (long)UINT32_MAX, 0, 0};
    if (c.fits) {
        c.seconds = (uint32_t)hund / 100;
        c.hundredths = (uint32_t)hund - c.seconds * 100;
    }
    return c;
}

// H:MM:SS.hh, and seconds with two decimals; what snprintf gives with "%ld:%02ld:%02ld.%02ld"
// and "%ld.%02ld".
static char* PutTime(char* o, const Clock& c) {
    const long h = c.hund;
    if (!c.fits)
        return o + std::sprintf(o, "%ld:%02ld:%02ld.%02ld", h / 360000, h / 6000 % 60,
                                h / 100 % 60, h % 100);
    // minutes is the total, not the minutes within the hour. For 366105 hundredths, seconds is
    // 3661, hours 1 and minutes 61, which gives 1:01:01.05.
    const uint32_t hours = c.seconds / 3600, minutes = c.seconds / 60;
    o = PutDigits(o, hours);
    *o++ = ':';
    o = PutTwo(o, minutes - hours * 60);
    *o++ = ':';
    o = PutTwo(o, c.seconds - minutes * 60);
    *o++ = '.';
    return PutTwo(o, c.hundredths);
}

static char* PutSeconds(char* o, const Clock& c) {
    if (!c.fits) return o + std::sprintf(o, "%ld.%02ld", c.hund / 100, c.hund % 100);
    o = PutDigits(o, c.seconds);
    *o++ = '.';
    return PutTwo(o, c.hundredths);
}

// A literal, its length known when compiled.
template <size_t N>
static char* PutText(char* o, const char (&s)[N]) {
    // N counts the literal's terminating zero, which is left out of the output.
    std::memcpy(o, s, N - 1);
    return o + N - 1;
}

std::string LapTimeText(long hund) {
    char s[48];
    return std::string(s, PutTime(s, ClockOf(hund)));
}

std::string LapSecondsText(long hund) {
    char s[48];
    return std::string(s, PutSeconds(s, ClockOf(hund)));
}

// The result includes the surrounding quotes. Valid characters of several bytes are copied whole,
// not escaped.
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
            // bad has to be at least 1 here, or the loop would stay on the same byte.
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

// A row with lap 3, 1234 and 5678 hundredths comes out as 3,0:00:12.34,0:00:56.78,12.34,56.78 and
// a line end.
static char* PutCsvRow(char* o, const LapRow& r) {
    const Clock lap = ClockOf(r.lapHund), total = ClockOf(r.totalHund);
    o = PutNumber(o, r.lap);
    *o++ = ',';
    o = PutTime(o, lap);
    *o++ = ',';
    o = PutTime(o, total);
    *o++ = ',';
    o = PutSeconds(o, lap);
    *o++ = ',';
    o = PutSeconds(o, total);
    return PutText(o, "\r\n");
}

static char* PutJsonRow(char* o, const LapRow& r, bool first) {
    const Clock lap = ClockOf(r.lapHund), total = ClockOf(r.totalHund);
    // The comma goes before each row but the first, so no row needs to know whether another
    // follows.
    o = first ? PutText(o, "\n    {\"lap\": ") : PutText(o, ",\n    {\"lap\": ");
    o = PutNumber(o, r.lap);
    o = PutText(o, ", \"lap_time\": \"");
    o = PutTime(o, lap);
    o = PutText(o, "\", \"total_time\": \"");
    o = PutTime(o, total);
    o = PutText(o, "\", \"lap_seconds\": ");
    o = PutSeconds(o, lap);
    o = PutText(o, ", \"total_seconds\": ");
    o = PutSeconds(o, total);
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
    // The first row sets both best and worst, whatever they held. The comparisons are strict, so
    // among equal laps the earliest is kept.
    if (n == 0 || r.lapHund < best.lapHund) best = r;
    if (n == 0 || r.lapHund > worst.lapHund) worst = r;
    sum += r.lapHund;
    n++;
}

// Adding half the divisor rounds a half upwards: a sum of 201 over 2 laps gives (402 + 2) / 4 =
// 101. Without laps it is 0, which avoids a division by zero.
long LapFigures::Mean() const {
    // In integers throughout.
    return n ? (long)((2 * sum + n) / (2 * n)) : 0;
}

static std::string LapRef(const LapRow& r) {
    return "{\"lap\": " + std::to_string(r.lap) + ", \"lap_time\": \"" + LapTimeText(r.lapHund) +
           "\"}";
}

// Leaves the laps array open; JsonTail closes it and the object.
std::string JsonHead(const std::string& file) {
    return "{\n  \"file\": " + JsonString(file) + ",\n  \"laps\": [";
}

std::string JsonRow(const LapRow& r, bool first) {
    char s[RowRoom];
    return std::string(s, PutJsonRow(s, r, first));
}

std::string JsonTail(const LapFigures& f) {
    // Without laps the array closes on the same line as [], and best, worst and mean are left out.
    if (f.n == 0) return "]\n}\n";
    const long mean = f.Mean();
    return "\n  ],\n  \"best\": " + LapRef(f.best) + ",\n  \"worst\": " + LapRef(f.worst) +
           ",\n  \"mean_lap_seconds\": " + LapSecondsText(mean) + "\n}\n";
}

std::string FormatJson(const std::string& file, const std::vector<LapRow>& rows) {
    std::string out = JsonHead(file);
    LapFigures figures;
    for (const LapRow& r : rows) {
        // The count doubles as the mark of the first row, so it must be read before Add raises it.
        out += JsonRow(r, figures.n == 0);
        figures.Add(r);
    }
    return out + JsonTail(figures);
}

static bool Put(FILE* out, const std::string& s) {
    return std::fwrite(s.data(), 1, s.size(), out) == s.size();
}

static bool PutBytes(FILE* out, const char* bytes, const char* end) {
    // An empty range counts as success, as when no rows are left in the buffer at the end of an
    // export.
    return std::fwrite(bytes, 1, end - bytes, out) == (size_t)(end - bytes);
}

// Row by row, from the file to the output through a buffer of a fixed size: the memory
// used is the same for a lap file of any length.
static int ExportLaps(bool json, const char* name, const char* output) {
    IgnoreFileSizeSignal();
    LapRowReader rows;
    // The lap file is opened first, so one that cannot be read ends the export before the output
    // is touched.
    if (!OpenLapRows(&rows, name)) {
        std::fprintf(stderr, "tikko: cannot read %s: %s\n", name, std::strerror(errno));
        return 1;
    }
    OUTFILE out;
    if (!outopen(&out, output)) {
        // The message comes before the close, which could change errno.
        std::fprintf(stderr, "tikko: cannot write %s: %s\n", output, std::strerror(errno));
        CloseLapRows(&rows);
        return 1;
    }
    bool ok = Put(out.f, json ? JsonHead(name) : CsvHeader);
    LapFigures figures;
    // Static, so it takes no stack, but two exports must not run at the same time.
    static char buf[1 << 16];
    char* o = buf;
    LapRow r;
    while (ok && NextLapRow(&rows, &r)) {
        if (json) {
            o = PutJsonRow(o, r, figures.n == 0);
            figures.Add(r);   // for the tail
        } else {
            o = PutCsvRow(o, r);
        }
        // Each pass must start with at least RowRoom bytes free, because the Put functions check
        // no bounds. The buffer is written out once it holds more than 65280 of its 65536 bytes.
        if (o - buf > (long)(sizeof buf - RowRoom)) {
            ok = PutBytes(out.f, buf, o);
            o = buf;
        }
    }
    if (ok) SaySkippedLines(name, &rows);
    CloseLapRows(&rows);
    // The rows still in the buffer must go out before the tail, which is written straight to the
    // file.
    if (ok) ok = PutBytes(out.f, buf, o);
    if (ok && json) ok = Put(out.f, JsonTail(figures));
    // outclose is called after a failed write too and is told of it through ok, so write errors
    // are reported in this one place. The message uses out.name because output may be null, for
    // stdout.
    if (!outclose(&out, ok)) {
        std::fprintf(stderr, "tikko: cannot write %s: %s\n", out.name.c_str(),
                     std::strerror(errno));
        return 1;
    }
    return 0;
}

int ExportCsv(const char* name, const char* output) { return ExportLaps(false, name, output); }
int ExportJson(const char* name, const char* output) { return ExportLaps(true, name, output); }
