// The terminal key decoder on any bytes: however the bytes are cut into reads, the keys
// are the same, none is the empty word, and a quiet input leaves nothing pending.
#include <fuzzer/FuzzedDataProvider.h>
#include "fuzz/memfile.h"
#include "frontends/terminal/termkeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<size_t> cuts;
    const int n = in.ConsumeIntegralInRange(0, 8);
    for (int k = 0; k < n; ++k) cuts.push_back(in.ConsumeIntegralInRange<size_t>(1, 16));
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();

    TermKeyDecoder whole;
    std::vector<unsigned short> a;
    TermKeyFeed(&whole, bytes.data(), bytes.size(), &a);

    TermKeyDecoder cut;
    std::vector<unsigned short> b;
    size_t at = 0, k = 0;
    while (at < bytes.size()) {
        const size_t len = cuts.empty() ? 1 : std::min(cuts[k++ % cuts.size()], bytes.size() - at);
        TermKeyFeed(&cut, bytes.data() + at, len, &b);
        at += len;
    }
    FUZZ_CHECK(a == b);
    FUZZ_CHECK(TermKeyPending(&whole) == TermKeyPending(&cut));
    for (unsigned short key : a) FUZZ_CHECK(key != 0);

    TermKeyQuiet(&whole, &a);
    FUZZ_CHECK(!TermKeyPending(&whole));
    for (unsigned short key : a) FUZZ_CHECK(key != 0);
    return 0;
}
