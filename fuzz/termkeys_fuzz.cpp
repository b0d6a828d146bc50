// The terminal's input reader on any bytes: however the bytes are cut into reads, the
// tokens and the answers are the same, none of the keys is the empty word, and a quiet
// input leaves nothing pending; a reader fed at any pace never takes more keys than the
// bytes could make.
#include <fuzzer/FuzzedDataProvider.h>
#include "fuzz/memfile.h"
#include "frontends/terminal/termreader.h"

namespace {

constexpr long long kStart = 1000000;

struct Input {
    TermReader reader;
    std::vector<TermToken> got;

    void Feed(const uint8_t* bytes, size_t n, long long now) {
        TermRead(&reader, bytes, n, now, &got);
    }
    void Quiet(long long now) { TermReadIdle(&reader, now, &got); }
};

bool SameTokens(const std::vector<TermToken>& a, const std::vector<TermToken>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); k++) {
        if (a[k].kind != b[k].kind || a[k].key != b[k].key || a[k].x != b[k].x ||
            a[k].y != b[k].y || a[k].pixels != b[k].pixels || a[k].size != b[k].size ||
            a[k].reply != b[k].reply)
            return false;
    }
    return true;
}

bool SameAnswers(const TermAnswers& a, const TermAnswers& b) {
    return a.done == b.done && a.kitty == b.kitty && a.sixel == b.sixel && a.sync == b.sync &&
           a.cellWidth == b.cellWidth && a.cellHeight == b.cellHeight &&
           a.areaWidth == b.areaWidth && a.areaHeight == b.areaHeight &&
           a.pixelMouse == b.pixelMouse && a.version == b.version &&
           a.graphicsWidth == b.graphicsWidth && a.graphicsHeight == b.graphicsHeight &&
           a.colourRegisters == b.colourRegisters && a.imageError == b.imageError &&
           a.imageErrorId == b.imageErrorId;
}

void CheckKeys(const std::vector<TermToken>& tokens) {
    for (const TermToken& t : tokens) {
        if (t.kind == TT_KEY) FUZZ_CHECK(t.key != 0);
        if (t.kind == TT_PRESS) FUZZ_CHECK(t.x >= 1 && t.y >= 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<size_t> cuts;
    const int n = in.ConsumeIntegralInRange(0, 8);
    for (int k = 0; k < n; ++k) cuts.push_back(in.ConsumeIntegralInRange<size_t>(1, 16));
    const std::vector<uint8_t> bytes = in.ConsumeRemainingBytes<uint8_t>();

    // Half the inputs with the answers to the queries awaited.
    Input whole;
    if (cuts.size() % 2) TermReadAwait(&whole.reader, TR_DEVICE_ATTRIBUTES, kStart);
    Input cut = whole;
    whole.Feed(bytes.data(), bytes.size(), kStart);

    // The same reads at any pace: each cut's length also says how long after the one
    // before it came, in milliseconds.
    Input paced = cut;
    size_t at = 0, k = 0;
    long long t = kStart;
    while (at < bytes.size()) {
        const size_t len = cuts.empty() ? 1 : std::min(cuts[k++ % cuts.size()], bytes.size() - at);
        cut.Feed(bytes.data() + at, len, kStart);
        t += (long long)len * 7000;
        paced.Feed(bytes.data() + at, len, t);
        at += len;
    }
    FUZZ_CHECK(SameTokens(whole.got, cut.got));
    FUZZ_CHECK(TermReadPending(&whole.reader) == TermReadPending(&cut.reader));
    FUZZ_CHECK(SameAnswers(whole.reader.answers, cut.reader.answers));
    CheckKeys(whole.got);

    size_t keys = 0;
    for (const TermToken& tok : paced.got) keys += tok.kind == TT_KEY;
    FUZZ_CHECK(keys <= bytes.size());
    CheckKeys(paced.got);

    const long long later = t + 3600LL * 1000000;
    whole.Quiet(later);
    paced.Quiet(later);
    FUZZ_CHECK(!TermReadPending(&whole.reader));
    FUZZ_CHECK(!TermReadPending(&paced.reader));
    FUZZ_CHECK(TermReadDue(&whole.reader) == -1);
    CheckKeys(whole.got);
    return 0;
}
