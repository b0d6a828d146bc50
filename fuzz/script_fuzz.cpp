// The script parser on any text: a script it takes holds only commands the runner can
// carry out, and a script it refuses gets a message with its line.
#include <algorithm>
#include <cctype>
#include "fuzz/memfile.h"
#include "machine/keynames.h"
#include "frontends/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Script s;
    std::string error;
    if (!ScriptParse(text, &s, &error)) {
        // The message must open with a line number, then ": " and at least one more character: "3:
        // x" passes with one digit and size 4, "3: " does not.
        size_t digits = 0;
        while (digits < error.size() && std::isdigit((unsigned char)error[digits])) digits++;
        FUZZ_CHECK(digits > 0 && error.compare(digits, 2, ": ") == 0 &&
                   error.size() > digits + 2);
        return 0;
    }
    // Newlines plus one, so a text ending in a newline counts an empty last line too.
    int lines = 1;
    size_t longest = 0, len = 0;
    for (char c : text) {
        lines += c == '\n';
        len = c == '\n' ? 0 : len + 1;
        longest = std::max(longest, len);
    }
    FUZZ_CHECK(longest <= ScriptMaxLine);
    int last = 0;
    for (const ScriptCommand& c : s.commands) {
        // Strictly rising from 1, so two commands can't share a line.
        FUZZ_CHECK(c.line > last && c.line <= lines);
        last = c.line;
        switch (c.kind) {
        case ScriptCommand::WAIT:
            // 366 days are 3,162,240,000 hundredths, too many for a 32-bit int, hence the LL.
            FUZZ_CHECK(c.hundredths >= 0 && c.hundredths <= 366LL * 24 * 3600 * 100);
            break;
        case ScriptCommand::KEY:
            FUZZ_CHECK(c.key != 0 && KeyWordOfName(KeyNameOfWord(c.key)) == c.key);
            break;
        case ScriptCommand::SNAP: {
            // At least one character before the extension; this also keeps size() - 4 from
            // wrapping below zero.
            FUZZ_CHECK(c.path.size() >= 5);
            std::string ext = c.path.substr(c.path.size() - 4);
            for (char& ch : ext) ch = (char)std::tolower((unsigned char)ch);
            FUZZ_CHECK(ext == ".png" || ext == ".pbm");
            break;
        }
        case ScriptCommand::CLICK:
            FUZZ_CHECK(c.x >= 0 && c.x < 640 && c.y >= 0 && c.y < 200);
            break;
        default:
            // A new command kind needs its own case above, or any script using it aborts here.
            FuzzFail("unknown command kind");
        }
    }
    FUZZ_CHECK(s.start_hund >= 0 && s.start_hund <= 99);
    return 0;
}
