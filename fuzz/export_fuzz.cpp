// The lap export on any lap file and any file name: the rows are the laps the restore
// finds, with the figures of their texts, and the JSON strings are well formed. And the
// lap file's reader itself, in blocks of any size, so that lines meet a block's end
// anywhere: the laps of both reads and the count of the pieces are those of the rules.
#include <cctype>
#include <fuzzer/FuzzedDataProvider.h>
#include "fuzz/memfile.h"
#include "machine/dosfile.h"
#include "timer/export.h"
#include "timer/lapline.h"
#include "timer/lapscan.h"

namespace {

long TextHundredths(const std::string& t, size_t at) {
    auto two = [&](size_t k) { return (t[at + k] == ' ' ? 0 : t[at + k] - '0') * 10 + (t[at + k + 1] - '0'); };
    return ((two(0) * 60L + two(3)) * 60L + two(6)) * 100L + two(9);
}

// A JSON string literal: quotes around, no raw control characters, only the escapes
// JSON has, and UTF-8 throughout.
bool JsonStringOk(const std::string& s) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
    for (size_t k = 1; k + 1 < s.size();) {
        const unsigned char c = p[k];
        if (c < 0x20 || c == '"') return false;
        if (c == '\\') {
            const unsigned char e = p[k + 1];
            if (e == 'u') {
                if (k + 6 > s.size() - 1) return false;
                for (size_t h = k + 2; h < k + 6; ++h)
                    if (!std::isxdigit(p[h])) return false;
                k += 6;
            } else if (e == '"' || e == '\\') {
                k += 2;
            } else {
                return false;
            }
            continue;
        }
        size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                   : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len == 0 || k + len > s.size() - 1) return false;
        for (size_t m = 1; m < len; ++m)
            if ((p[k + m] & 0xC0) != 0x80) return false;
        if ((c == 0xE0 && p[k + 1] < 0xA0) || (c == 0xED && p[k + 1] > 0x9F) ||
            (c == 0xF0 && p[k + 1] < 0x90) || (c == 0xF4 && p[k + 1] > 0x8F))
            return false;
        k += len;
    }
    return true;
}

// The lines that text mode gives (a last one without its line feed when it holds
// anything) that end in no lap of the restore's reads: how many, and the first's number.
LapSkips SkipsOf(const std::vector<uint8_t>& bytes) {
    LapSkips k;
    std::string line;
    long long number = 0;
    auto end = [&] {
        if (line.empty()) return;
        number++;
        const size_t piece = LapReadLimit - 1;
        const std::string last = line.substr((line.size() - 1) / piece * piece);
        if (!LapLineOk(last.c_str()) && k.count++ == 0) k.first = number;
        line.clear();
    };
    for (uint8_t c : bytes) {
        if (c == '\r') continue;
        if (c == 0x1A) break;
        line += (char)c;
        if (c == '\n') end();
    }
    end();
    return k;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile file;
    FuzzedDataProvider in(data, size);
    const std::string name = in.ConsumeRandomLengthString(64);
    const size_t block = in.ConsumeIntegralInRange<size_t>(1, 80);
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    file.Put(bytes.data(), bytes.size());

    for (LapReads reads : {RESTORE_READS, PAGE_READS}) {
        const int limit = reads == RESTORE_READS ? LapReadLimit : PageReadLimit;
        std::vector<std::string> want;
        for (const std::string& p : TextPieces(bytes.data(), bytes.size(), limit))
            if (LapLineOk(p.c_str())) want.push_back(p.substr(0, 23));
        DFILE* f = dfopen(file.path.c_str(), "r");
        FUZZ_CHECK(f != nullptr);
        dfsetbuf(f, block);
        LapScan scan;
        LapScanStart(&scan, f, reads);
        std::vector<std::string> got;
        const char* texts[LapRun];
        while (const int n = LapScanNext(&scan, texts))
            for (int j = 0; j < n; ++j) got.emplace_back(texts[j], 23);
        dfclose(f);
        FUZZ_CHECK(got == want);
        FUZZ_CHECK(LapScanPieces(&scan) ==
                   (long long)TextPieces(bytes.data(), bytes.size(), LapReadLimit).size());
        const LapSkips skips = LapScanSkipped(&scan), rules = SkipsOf(bytes);
        FUZZ_CHECK(skips.count == rules.count && skips.first == rules.first);
    }

    std::vector<LapRow> rows;
    FUZZ_CHECK(ReadLapRows(file.path.c_str(), &rows));
    std::vector<std::string> laps;
    for (const std::string& p : TextPieces(bytes.data(), bytes.size(), LapReadLimit))
        if (LapLineOk(p.c_str())) laps.push_back(p);
    FUZZ_CHECK(rows.size() == laps.size());
    for (size_t k = 0; k < rows.size(); ++k) {
        FUZZ_CHECK(rows[k].lap == (int)k + 1);
        FUZZ_CHECK(rows[k].lapHund == TextHundredths(laps[k], 0));
        FUZZ_CHECK(rows[k].totalHund == TextHundredths(laps[k], 12));
        FUZZ_CHECK(rows[k].totalHund < 24L * 360000);
    }

    const std::string csv = FormatCsv(rows);
    size_t lines = 0;
    for (size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2))
        lines++;
    FUZZ_CHECK(lines == rows.size() + 1);

    const std::string quoted = JsonString(name);
    FUZZ_CHECK(JsonStringOk(quoted));
    FUZZ_CHECK(FormatJson(name, rows).find("\"file\": " + quoted + ",") != std::string::npos);
    return 0;
}
