// The lines of a list on rows of their own. Lines drawn a fixed number of pixels apart
// fall on 8-pixel cell rows unevenly: at 12 pixels on rows 0, 1, 3, 4, 6, the gaps
// looking like lines left out. Lines of one font, one above the other and less than two
// of their heights apart, with nothing but their ground between, read as one list: its
// first line stays on its own row and the next ones follow on the rows below. Pure.
#pragma once

#include "machine/cells.h"

// `out` is `in` with each list's lines moved up onto consecutive rows. A list moves only
// into cells that show nothing but its own ground (or that lines of a list leave), so
// that it covers nothing; where it cannot, it stays as drawn. `rowOf`, when given, gets
// the row each cell of `in` is shown on.
void CellRowsEven(const Cell (&in)[CellRows][CellCols], Cell (&out)[CellRows][CellCols],
                  unsigned char (*rowOf)[CellCols] = nullptr);

// Whether a layout of `before` holds for `after`: the cells differ only in the characters
// of texts, which decide nothing in it.
bool CellRowsSameLayout(const Cell& before, const Cell& after);
