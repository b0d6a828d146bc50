// The key bar in the text rendition: its boxes kept apart. A label as wide as its box
// takes the cell of the gap before the box, and two boxes would read as one reverse run;
// a cell between them is shown light instead, taken from where it carries nothing, or by
// moving a label one cell into its box's last, partly covered cell. Pure.
#pragma once

#include "machine/cells.h"

// `cells` is the bar's cell row as the cell layer shows it, `pixels` the LCD's bottom pixel
// row (screen memory's layout, 1 = ink), where the boxes are dark and the gaps between them
// light. Changes `cells` so that each box is a reverse run of its own, and gives for each
// cell the LCD pixel column that a click on it stands for: inside the box it shows, or in
// a gap where it shows light between two.
void TextBarApart(CellShown cells[CellCols], const unsigned char* pixels, int clickX[CellCols]);
