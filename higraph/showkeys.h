// The function-key label bar along the bottom ten rows.
#pragma once

// One box of the bar: x of both corners; every box spans rows 190 to 199.
struct FKEYBOX {
    short x1, x2;
};
// The boxes of F1 to F10, left to right.
extern const FKEYBOX FKeyBoxes[10];

// pKeys: ten labels, F1 first, null for a key without label. Also makes the boxes with a
// label clickable: from now on a click on one of them is that function key.
void ShowFKeys(const char* const* pKeys);

// The box at screen pixel (x, y): 0 for F1 up to 9 for F10, -1 outside every box (the gaps,
// the columns at both ends, and everything above the bar).
int FKeyAt(int x, int y);
