// The stopwatch picture beside the recent-lap list: a one-bit image, IMGHDR and rows.
#pragma once

// 74 x 70 pixels: an 8-byte header, then 70 rows of 10 bytes.
extern const unsigned char Uhr[708];
