/*
 * Splits a parameter string at its semicolons in one pass, and gives up with ok cleared at the
 * first byte that does not fit.
 */
#include "frontends/terminal/termparams.h"

TermParams ReadTermParams(const std::string& s, size_t from) {
    TermParams p;
    p.count = 1;
    for (size_t i = from; i < s.size(); i++) {
        const char c = s[i];
        if (c == ';') {
            if (p.count == TermParams::MaxFields) {
                p.ok = false;
                return p;
            }
            p.count++;
        } else if (c >= '0' && c <= '9') {
            const int f = p.count - 1;
            // Tested before multiplying, so 99999999 can still grow to 999999999; later digits
            // raise only the digit count, which Exactly checks.
            if (p.value[f] < 100000000) p.value[f] = p.value[f] * 10 + (c - '0');
            p.digits[f]++;
        } else {
            p.ok = false;
            return p;
        }
    }
    return p;
}

bool TermParams::Exactly(int n, int maxDigits) const {
    if (!ok || count != n) return false;
    for (int f = 0; f < n; f++)
        if (digits[f] == 0 || digits[f] > maxDigits) return false;
    return true;
}
