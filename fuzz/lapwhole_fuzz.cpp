// The pass over the whole lap file in parts, on any bytes cut anywhere into up to five
// parts, read in blocks of any size: it finds what one scan from the start finds (the
// tally, the pieces of an unfinished last line, every mark, thinned or not), and its newest
// laps are the last the rules accept.
#include <algorithm>
#include <fuzzer/FuzzedDataProvider.h>
#include "fuzz/memfile.h"
#include "machine/dosfile.h"
#include "timer/lapline.h"
#include "timer/lapscan.h"
#include "timer/lapwhole.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemFile file;
    FuzzedDataProvider in(data, size);
    const int parts = in.ConsumeIntegralInRange<int>(1, 5);
    std::vector<unsigned> at;
    for (int k = 1; k < parts; ++k) at.push_back(in.ConsumeIntegral<uint16_t>());
    const size_t block = in.ConsumeIntegralInRange<size_t>(0, 80);
    const long long stride = in.ConsumeIntegralInRange<long long>(1, 8);
    const size_t maxMarks = in.ConsumeIntegralInRange<size_t>(0, 6);
    const LapReads reads = in.PickValueInArray({RESTORE_READS, PAGE_READS, NO_READS});
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();
    file.Put(bytes.data(), bytes.size());
    // Anywhere from the start to just past the end.
    std::vector<long long> cuts;
    for (unsigned a : at) cuts.push_back((long long)(a % (bytes.size() + 3)));
    std::sort(cuts.begin(), cuts.end());

    DFILE* f = dfopen(file.path.c_str(), "r");
    FUZZ_CHECK(f != nullptr);
    LapScan scan;
    std::vector<long long> want;
    LapScanStart(&scan, f, reads, {}, &want, stride, maxMarks);
    std::vector<std::string> texts;
    const char* got[LapRun];
    while (const int n = LapScanNext(&scan, got))
        for (int j = 0; j < n; ++j) texts.emplace_back(got[j], 23);

    LapWhole w;
    std::vector<long long> marks;
    LapWholePass(&w, f, reads, &marks, stride, maxMarks, &cuts, block);
    dfclose(f);

    FUZZ_CHECK(w.done.at == scan.done.at);
    FUZZ_CHECK(w.done.laps == scan.done.laps);
    FUZZ_CHECK(w.done.pageLaps == scan.done.pageLaps);
    FUZZ_CHECK(w.done.pieces == scan.done.pieces);
    FUZZ_CHECK(w.openPieces == scan.openPieces);
    FUZZ_CHECK(w.stride == scan.stride);
    FUZZ_CHECK(marks == want);

    // The newest laps, against the rules themselves.
    std::vector<std::string> accepted;
    if (reads != NO_READS) {
        const int limit = reads == RESTORE_READS ? LapReadLimit : PageReadLimit;
        for (const std::string& p : TextPieces(bytes.data(), bytes.size(), limit))
            if (LapLineOk(p.c_str())) accepted.push_back(p.substr(0, 23));
    }
    FUZZ_CHECK(texts == accepted);
    FUZZ_CHECK(w.newest == (int)std::min<size_t>(accepted.size(), LapNewest));
    for (int k = 0; k < w.newest; ++k)
        FUZZ_CHECK(accepted[accepted.size() - 1 - k] == std::string(w.texts[k], 23));
    FUZZ_CHECK(w.done.pieces + w.openPieces ==
               (long long)TextPieces(bytes.data(), bytes.size(), LapReadLimit).size());
    return 0;
}
