// The numbers of a control sequence: "a;b;c", as keys, mouse reports and replies carry
// them. The one reader of them; each user applies its own rules to what it gives.
#pragma once
#include <string>

struct TermParams {
    static constexpr int MaxFields = 32;
    int count = 0;                 // fields read, "" being one empty field
    long value[MaxFields] = {};    // 0 for an empty field; at most 999999999
    int digits[MaxFields] = {};    // 0 for an empty field
    bool ok = true;                // only digits and ';', at most MaxFields fields

    // A field as a number, or `missing` where it is empty or not there.
    long Or(int field, long missing) const {
        return field < count && digits[field] > 0 ? value[field] : missing;
    }
    // Whether the fields are exactly `n`, none empty, none longer than `maxDigits`.
    bool Exactly(int n, int maxDigits) const;
};

// The fields of `s` from `from` on.
TermParams ReadTermParams(const std::string& s, size_t from = 0);
