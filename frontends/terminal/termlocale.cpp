#include "frontends/terminal/termlocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>

bool TermUtf8Locale() {
    std::setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    return cs && (!std::strcmp(cs, "UTF-8") || !std::strcmp(cs, "utf8"));
}

// The locale the environment asks for is not installed (setlocale gave up and left C), or
// it is installed and not UTF-8.
void TermSayWhyNoUtf8() {
    const char* asked = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) {
            asked = v;
            break;
        }
    }
    if (asked && !std::setlocale(LC_CTYPE, ""))
        std::fprintf(stderr, "tikko: the locale %s is not installed (locale -a lists those "
                     "that are); try LC_ALL=C.UTF-8 tikko\n", asked);
    else
        std::fputs("tikko: the terminal screen needs a UTF-8 locale (for example "
                   "LANG=C.UTF-8)\n", stderr);
}
