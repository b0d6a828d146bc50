// Time values: differences with midnight wrap, texts, read-back and moving a reference.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include "timer/timeval.h"

namespace {

struct time T(int h, int m, int s, int hu) {
    struct time t;
    t.ti_hour = (unsigned char)h;
    t.ti_min = (unsigned char)m;
    t.ti_sec = (unsigned char)s;
    t.ti_hund = (unsigned char)hu;
    return t;
}

std::string Text(const struct time& from, const struct time& to) {
    char buf[12];
    SPrintTime(buf, &from, &to);
    return buf;
}

bool Same(const struct time& a, const struct time& b) {
    return a.ti_hour == b.ti_hour && a.ti_min == b.ti_min && a.ti_sec == b.ti_sec &&
           a.ti_hund == b.ti_hund;
}

TEST(TimeValues, DifferencesAndTheirTexts) {
    struct Case {
        struct time from, to;
        const char* text;
        int flag;
    } cases[] = {
        {T(23, 59, 58, 50), T(0, 0, 1, 25), " 0:00:02.75", 1},
        {T(10, 15, 30, 80), T(10, 16, 5, 20), " 0:00:34.40", 0},
        {T(7, 0, 0, 0), T(7, 0, 0, 0), " 0:00:00.00", 0},
        {T(7, 0, 0, 1), T(7, 0, 0, 0), "23:59:59.99", 1},
        {T(0, 59, 59, 99), T(1, 0, 0, 0), " 0:00:00.01", 0},
        {T(9, 0, 0, 0), T(21, 34, 56, 78), "12:34:56.78", 0},
        {T(0, 0, 0, 0), T(1, 2, 3, 4), " 1:02:03.04", 0},
        {T(0, 0, 0, 0), T(10, 0, 0, 0), "10:00:00.00", 0},
        // 24 hours and 5 seconds measured from the same moment of day keeps only 5 s.
        {T(8, 0, 0, 0), T(8, 0, 5, 0), " 0:00:05.00", 0},
    };
    for (const Case& c : cases) {
        struct time d;
        int flag = 7;
        DiffTime(&d, &c.from, &c.to, &flag);
        EXPECT_EQ(flag, c.flag) << c.text;
        EXPECT_EQ(Text(c.from, c.to), c.text);
        struct time back;
        SReadTime(&back, c.text);
        EXPECT_TRUE(Same(back, d)) << c.text;
    }
}

// The text is that of "%2i:%02i:%02i.%02i", cut to 11 characters, for any value of each
// field (the watch's own fields are never out of range, but a time text never grows).
TEST(TimeValues, TextIsThePrintfFormatForEveryFieldValue) {
    for (int field = 0; field < 4; ++field)
        for (int v = 0; v < 256; ++v) {
            int f[4] = {13, 7, 42, 5};
            f[field] = v;
            const struct time t = T(f[0], f[1], f[2], f[3]);
            char want[32], got[12];
            std::snprintf(want, sizeof want, "%2i:%02i:%02i.%02i", f[0], f[1], f[2], f[3]);
            want[11] = 0;
            TimeText(got, &t);
            EXPECT_STREQ(got, want) << "field " << field << " = " << v;
        }
}

TEST(TimeValues, ReadTimeTexts) {
    struct time t;
    SReadTime(&t, " 5:07:09.03");
    EXPECT_TRUE(Same(t, T(5, 7, 9, 3)));
    SReadTime(&t, "12:34:56.78");
    EXPECT_TRUE(Same(t, T(12, 34, 56, 78)));
    // Nothing is validated: separators are not looked at.
    SReadTime(&t, "01x02y03z04");
    EXPECT_TRUE(Same(t, T(1, 2, 3, 4)));
}

TEST(TimeValues, UpdateTimerMovesAReferenceByAPause) {
    struct Case {
        struct time ref, from, to, expect;
    } cases[] = {
        {T(9, 0, 0, 0), T(9, 10, 0, 0), T(9, 12, 30, 50), T(9, 2, 30, 50)},
        {T(23, 59, 59, 99), T(5, 0, 0, 0), T(5, 0, 0, 2), T(0, 0, 0, 1)},
        {T(0, 0, 0, 0), T(10, 0, 0, 0), T(10, 0, 0, 0), T(0, 0, 0, 0)},
        // A pause over midnight.
        {T(1, 0, 0, 0), T(23, 0, 0, 0), T(1, 0, 0, 0), T(3, 0, 0, 0)},
        {T(0, 0, 59, 50), T(0, 0, 0, 0), T(0, 59, 0, 60), T(1, 0, 0, 10)},
    };
    for (const Case& c : cases) {
        struct time r = c.ref;
        UpdateTimer(&r, &c.from, &c.to);
        EXPECT_TRUE(Same(r, c.expect)) << int(r.ti_hour) << ":" << int(r.ti_min) << ":"
                                       << int(r.ti_sec) << "." << int(r.ti_hund);
    }
}

TEST(TimeValues, ClearAndCopy) {
    struct time a = T(1, 2, 3, 4), b = T(9, 9, 9, 9);
    CopyTime(&a, &b);
    EXPECT_TRUE(Same(b, T(1, 2, 3, 4)));
    EXPECT_TRUE(Same(a, T(1, 2, 3, 4)));   // the source is never changed
    ClearTime(&a);
    EXPECT_TRUE(Same(a, T(0, 0, 0, 0)));
}

constexpr long Day = 24L * 60 * 60 * 100;

long Hundredths(const struct time& t) {
    return ((t.ti_hour * 60L + t.ti_min) * 60 + t.ti_sec) * 100 + t.ti_hund;
}

// The arithmetic against plain counts of hundredths modulo one day, for pairs that cover
// every borrow pattern (each field of `to` below, equal to or above that of `from`): the
// difference, its overflow flag, its text read back, and a reference moved by it.
TEST(TimeValues, ArithmeticIsThatOfHundredthsModuloADay) {
    std::mt19937 rng(1234);
    const int limits[4] = {24, 60, 60, 100};
    for (int pattern = 0; pattern < 81; ++pattern) {
        for (int n = 0; n < 400; ++n) {
            int from[4], to[4];
            int p = pattern;
            for (int f = 0; f < 4; ++f, p /= 3) {
                const int rel = p % 3;   // 0 below, 1 equal, 2 above
                from[f] = (int)(rng() % limits[f]);
                if (rel == 1) to[f] = from[f];
                else if (rel == 0) to[f] = from[f] == 0 ? 0 : (int)(rng() % from[f]);
                else to[f] = from[f] == limits[f] - 1 ? from[f] : from[f] + 1 + (int)(rng() % (limits[f] - 1 - from[f]));
            }
            const struct time a = T(from[0], from[1], from[2], from[3]);
            const struct time b = T(to[0], to[1], to[2], to[3]);
            const long span = ((Hundredths(b) - Hundredths(a)) % Day + Day) % Day;
            struct time d, back;
            int flag;
            DiffTime(&d, &a, &b, &flag);
            ASSERT_EQ(Hundredths(d), span) << Text(a, b);
            ASSERT_TRUE(d.ti_hour < 24 && d.ti_min < 60 && d.ti_sec < 60 && d.ti_hund < 100);
            ASSERT_EQ(flag, Hundredths(b) < Hundredths(a) ? 1 : 0) << Text(a, b);
            const std::string s = Text(a, b);
            ASSERT_EQ(s.size(), 11u);
            SReadTime(&back, s.c_str());
            ASSERT_EQ(Hundredths(back), span) << s;
            const int rh = (int)(rng() % 24), rm = (int)(rng() % 60), rs = (int)(rng() % 60);
            struct time ref = T(rh, rm, rs, (int)(rng() % 100));
            const long moved = (Hundredths(ref) + span) % Day;
            UpdateTimer(&ref, &a, &b);
            ASSERT_EQ(Hundredths(ref), moved) << s;
        }
    }
}

}  // namespace
