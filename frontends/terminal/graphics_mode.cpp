/*
 * Translates graphics modes to names and back through one table, from which the list of names for
 * the user is also built, so the three cannot drift apart.
 */
#include "frontends/terminal/graphics_mode.h"

#include <cstring>
#include <array>
#include <iterator>

namespace {

constexpr struct {
    const char* name;
    TermGraphics mode;
} Modes[] = {{"auto", TG_AUTO}, {"kitty", TG_KITTY}, {"sixel", TG_SIXEL},
             {"braille", TG_BRAILLE}, {"text", TG_TEXT}};

// "auto, kitty, sixel, braille or text", made from the table when the program is built.
constexpr auto ListOfNames() {
    std::array<char, 64> list{};
    size_t at = 0;
    auto add = [&](const char* s) {
        while (*s) list[at++] = *s++;
    };
    for (size_t k = 0; k < std::size(Modes); k++) {
        // With five names, k = 1 to 3 put a comma before the name and k = 4 puts "or".
        if (k) add(k + 1 == std::size(Modes) ? " or " : ", ");
        add(Modes[k].name);
    }
    return list;
}

constexpr auto Names = ListOfNames();
static_assert(Names[Names.size() - 1] == 0, "the list of names needs a longer array");

}  // namespace

bool TermGraphicsOfName(const char* name, TermGraphics* mode) {
    for (const auto& m : Modes) {
        // A null name matches nothing, and without a match *mode keeps its old value.
        if (name && !std::strcmp(name, m.name)) {
            *mode = m.mode;
            return true;
        }
    }
    return false;
}

const char* TermGraphicsName(TermGraphics mode) {
    for (const auto& m : Modes)
        if (m.mode == mode) return m.name;
    return Modes[0].name;
}

const char* TermGraphicsNames() {
    return Names.data();
}
