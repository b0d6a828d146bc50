// The top line: a dark bar over the top ten rows, the title at its left, a time text at its
// right.
#pragma once

// pTime may be null: the title then stands centred.
void ShowTopLine(const char* pTitle, const char* pTime);
