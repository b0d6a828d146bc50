// Time arithmetic in the 8-bit fields of the run-time library's time value.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "timer/timeval.h"

// Reckons with times of day field by field, borrowing or carrying between hundredths, seconds,
// minutes and hours, and wraps at 24 hours. DiffTime is the base: SPrintTime passes its span on to
// TimeText, and UpdateTimer adds its span to a reference moment. SReadTime turns such a text back
// into fields. No state is kept here; results go into the caller's structs and buffers.
void ClearTime(struct time* x0) {
    x0->ti_min = x0->ti_hour = x0->ti_hund = x0->ti_sec = 0;
}

void CopyTime(const struct time* x0, struct time* x1) {
    x1->ti_min = x0->ti_min;
    x1->ti_hour = x0->ti_hour;
    x1->ti_hund = x0->ti_hund;
    x1->ti_sec = x0->ti_sec;
}

// x0 becomes x2 minus x1. When x2 is the earlier, x3 is set to 1 and x0 holds the span plus 24
// hours. x0 is written last, so it may be the same struct as x1 or x2.
void DiffTime(struct time* x0, const struct time* x1, const struct time* x2, int* x3) {
    *x3 = 0;
    int8_t hund = (int8_t)(x2->ti_hund - x1->ti_hund);
    int8_t sec = (int8_t)(x2->ti_sec - x1->ti_sec);
    int8_t min = (int8_t)(x2->ti_min - x1->ti_min);
    int8_t hour = (int8_t)(x2->ti_hour - x1->ti_hour);
    // Smallest field first, since a borrow can push the next one below zero: 10:59:59.90 to
    // 11:00:00.10 gives -80 hundredths, then 20, and the borrows ripple up to leave 0:00:00.20.
    if (hund < 0) { hund = (int8_t)(hund + 100); sec = (int8_t)(sec - 1); }
    if (sec < 0) { sec = (int8_t)(sec + 60); min = (int8_t)(min - 1); }
    if (min < 0) { min = (int8_t)(min + 60); hour = (int8_t)(hour - 1); }
    if (hour < 0) { hour = (int8_t)(hour + 24); *x3 = 1; }
    x0->ti_hund = (unsigned char)hund;
    x0->ti_sec = (unsigned char)sec;
    x0->ti_min = (unsigned char)min;
    x0->ti_hour = (unsigned char)hour;
}

void TimeText(char* buf, const struct time* t) {
    // The running watch writes three of these every frame: the digits by hand, as
    // "%2i:%02i:%02i.%02i" writes them, wherever each field has two digits at most.
    if (t->ti_hour <= 99 && t->ti_min <= 99 && t->ti_sec <= 99 && t->ti_hund <= 99) {
        const auto two = [](char* at, unsigned v) {
            at[0] = char('0' + v / 10);
            at[1] = char('0' + v % 10);
        };
        two(buf, t->ti_hour);
        if (t->ti_hour < 10) buf[0] = ' ';
        buf[2] = ':';
        two(buf + 3, t->ti_min);
        buf[5] = ':';
        two(buf + 6, t->ti_sec);
        buf[8] = '.';
        two(buf + 9, t->ti_hund);
        buf[11] = 0;
        return;
    }
    char s[20];
    // Three-digit fields still fit in s; 100 hours gives "100:00:00.00", which loses its last
    // digit below.
    std::snprintf(s, sizeof s, "%2i:%02i:%02i.%02i", t->ti_hour, t->ti_min, t->ti_sec,
                  t->ti_hund);
    // Never more than a time text, whatever the fields held.
    std::memcpy(buf, s, 11);
    buf[11] = 0;
}

void SPrintTime(char* buf, const struct time* x0, const struct time* x1) {
    struct time d;
    int flag;
    DiffTime(&d, x0, x1, &flag);
    TimeText(buf, &d);
}

// A leading space counts as zero, so " 7" gives 7. Nothing else is checked: s must hold digits.
static unsigned char Field(const char* s) {
    const int tens = s[0] == ' ' ? 0 : s[0] - 48;
    return (unsigned char)(10 * tens + (s[1] - 48));
}

void SReadTime(struct time* x0, const char* s) {
    x0->ti_hour = Field(s + 0);
    x0->ti_min = Field(s + 3);
    x0->ti_sec = Field(s + 6);
    x0->ti_hund = Field(s + 9);
}

// Moves tmr0 later by the span from tmr1 to tmr2. With a start at 10:00:00.00, a stop at
// 10:05:00.00 and a restart at 10:07:30.00, the start becomes 10:02:30.00 and the total resumes at
// five minutes.
void UpdateTimer(struct time* tmr0, const struct time* tmr1, const struct time* tmr2) {
    struct time d;
    int flag;
    DiffTime(&d, tmr1, tmr2, &flag);
    unsigned char hund = (unsigned char)(tmr0->ti_hund + d.ti_hund);
    unsigned char sec = (unsigned char)(tmr0->ti_sec + d.ti_sec);
    unsigned char min = (unsigned char)(tmr0->ti_min + d.ti_min);
    unsigned char hour = (unsigned char)(tmr0->ti_hour + d.ti_hour);
    // One carry per field is enough for valid times: 59 + 59 + 1 seconds is 119, which leaves 59.
    if (hund > 99) { hund -= 100; ++sec; }
    if (sec > 59) { sec -= 60; ++min; }
    if (min > 59) { min -= 60; ++hour; }
    if (hour > 23) hour -= 24;
    tmr0->ti_hund = hund;
    tmr0->ti_sec = sec;
    tmr0->ti_min = min;
    tmr0->ti_hour = hour;
}
