// Time values: times of day to the hundredth and spans between them, modulo one day.
#pragma once
#include "machine/clock.h"

void ClearTime(struct time* x0);
void CopyTime(const struct time* x0, struct time* x1);
void DiffTime(struct time* x0, const struct time* x1, const struct time* x2, int* x3);
// The time text of `t`: "%2i:%02i:%02i.%02i" of hours, minutes, seconds and hundredths,
// cut to 11 characters whatever the fields hold. `buf` holds at least 12 bytes.
void TimeText(char* buf, const struct time* t);
void SPrintTime(char* buf, const struct time* x0, const struct time* x1);
void SReadTime(struct time* x0, const char* s);
void UpdateTimer(struct time* tmr0, const struct time* tmr1, const struct time* tmr2);
