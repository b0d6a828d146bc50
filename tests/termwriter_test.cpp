// What went of a frame that the way out cuts: whether it left a bracket open (the
// synchronized update) that the text putting the terminal back must close, and only then.
#include <gtest/gtest.h>

#include <string>

#include "frontends/terminal/termwriter.h"

namespace {

constexpr const char* kBegin = "\x1b[?2026h";
constexpr const char* kEnd = "\x1b[?2026l";

TEST(TermWriter, ACutFrameLeftItsUpdateOpenOnlyWhereItsBeginWentAndItsEndDidNot) {
    const std::string frame = std::string(kBegin) + "frame" + kEnd;
    const std::string two = frame + "\a" + frame;
    const struct {
        const char* what;
        std::string pending;
        size_t done;
        bool open;
    } cases[] = {
        {"nothing went", frame, 0, false},
        {"cut inside the begin", frame, 4, false},
        {"the begin whole, cut inside the frame", frame, 10, true},
        {"cut inside the end", frame, frame.size() - 2, true},
        {"all of it went", frame, frame.size(), false},
        {"the first of two whole, cut after the bell", two, frame.size() + 1, false},
        {"the first of two whole, cut inside the second", two, frame.size() + 12, true},
        {"no update at all", "plain text", 5, false},
    };
    for (const auto& c : cases) {
        TermWriter w;
        w.pending = c.pending;
        w.done = c.done;
        EXPECT_EQ(TermWriterLeftOpen(w, kBegin, kEnd), c.open) << c.what;
    }
}

}  // namespace
