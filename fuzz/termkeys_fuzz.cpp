// The terminal input path on any bytes, replies to the queries taken out before the key
// decoder: however the bytes are cut into reads, the keys and the answers are the same,
// none of the keys is the empty word, and a quiet input leaves nothing pending.
#include <fuzzer/FuzzedDataProvider.h>
#include "fuzz/memfile.h"
#include "frontends/terminal/termkeys.h"
#include "frontends/terminal/termquery.h"

namespace {

struct Input {
    TermReplyParser replies;
    TermKeyDecoder keys;
    std::vector<unsigned short> got;

    void Feed(const uint8_t* bytes, size_t n) {
        std::string rest;
        TermReplyFeed(&replies, bytes, n, &rest);
        TermKeyFeed(&keys, reinterpret_cast<const unsigned char*>(rest.data()), rest.size(), &got);
    }
    void Quiet() {
        std::string rest;
        TermReplyQuiet(&replies, &rest);
        TermKeyFeed(&keys, reinterpret_cast<const unsigned char*>(rest.data()), rest.size(), &got);
        TermKeyQuiet(&keys, &got);
    }
    bool Pending() const { return TermReplyPending(&replies) || TermKeyPending(&keys); }
};

bool SameAnswers(const TermAnswers& a, const TermAnswers& b) {
    return a.done == b.done && a.kitty == b.kitty && a.sixel == b.sixel && a.sync == b.sync &&
           a.cellWidth == b.cellWidth && a.cellHeight == b.cellHeight &&
           a.areaWidth == b.areaWidth && a.areaHeight == b.areaHeight;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<size_t> cuts;
    const int n = in.ConsumeIntegralInRange(0, 8);
    for (int k = 0; k < n; ++k) cuts.push_back(in.ConsumeIntegralInRange<size_t>(1, 16));
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();

    Input whole;
    whole.Feed(bytes.data(), bytes.size());

    Input cut;
    size_t at = 0, k = 0;
    while (at < bytes.size()) {
        const size_t len = cuts.empty() ? 1 : std::min(cuts[k++ % cuts.size()], bytes.size() - at);
        cut.Feed(bytes.data() + at, len);
        at += len;
    }
    FUZZ_CHECK(whole.got == cut.got);
    FUZZ_CHECK(whole.Pending() == cut.Pending());
    FUZZ_CHECK(SameAnswers(whole.replies.answers, cut.replies.answers));
    FUZZ_CHECK(whole.replies.imageError == cut.replies.imageError);
    for (unsigned short key : whole.got) FUZZ_CHECK(key != 0);

    whole.Quiet();
    FUZZ_CHECK(!whole.Pending());
    for (unsigned short key : whole.got) FUZZ_CHECK(key != 0);
    return 0;
}
