#include "frontends/terminal/termround.h"

#include "frontends/terminal/termquery.h"

namespace {

// How long the round may wait for the terminal's answers. A terminal answers within a few
// milliseconds, a kitty window that has only just opened in about 200, a remote one
// within its round trip; one that never answers (rare: every terminal answers the device
// attributes) costs the first frame this once.
constexpr long long QueryDeadlineUs = 250000;

}  // namespace

long long TermRoundBegin(TermReader* reader, TermWriter* writer, long long nowUs) {
    // A terminal that does not read yet gets the queries when it does.
    TermWriterSend(writer, TermQueryText());
    // The answers may come slowly, byte by byte: the reader waits for each whole.
    TermReadAwait(reader, TR_DEVICE_ATTRIBUTES, nowUs);
    return nowUs + QueryDeadlineUs;
}

bool TermRoundOver(const TermReader& reader, long long deadlineUs, long long nowUs) {
    return reader.answers.done || nowUs >= deadlineUs;
}
