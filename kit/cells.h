// The kit's upkeep of the cell layer (machine/cells.h): each drawing call tells it what it
// drew, in the colour and rule in force, and it puts that into the cells as a text screen
// would show it. Pixels stay the business of kit/plot.cpp alone.
#pragma once

struct KitFont;

// Before a text is plotted: the ground under it is read from screen memory.
void CellText(int x, int y, const KitFont* font, const char* s, int rule);
// Rectangles (FILL_*) and lines, under the rule lines and fills use.
void CellRect(int x1, int y1, int x2, int y2, int fillStyle, int rule);
void CellLine(int x1, int y1, int x2, int y2, int rule);
// Images: GetImg keeps the cells under the area beside the buffer; PutImg of that buffer
// puts them back, PutImg of any other image is a picture, shown only as its dark areas.
void CellSave(const void* bitmap, int x1, int y1, int x2, int y2);
void CellPut(int x, int y, int rule, const void* bitmap);
// The buffer goes back to the heap: what was kept for it goes too.
void CellForget(const void* bitmap);
