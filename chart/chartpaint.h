// The chart's shapes painted with cairo, in the chart's font and colours.
#pragma once
#include "chart/chartlayout.h"

typedef struct _cairo cairo_t;   // as <cairo.h> has it, which only the painter needs

// Paints `chart` on `cr`, whose surface is chart.width x chart.height pixels.
void PaintChart(cairo_t* cr, const Chart& chart);
// Text widths as PaintChart draws the texts, on any surface.
TextWidth ChartTextWidth();
// False when cairo, which draws the chart, cannot be loaded (chart/cairo_lazy.cpp).
bool ChartPainterLoaded();
// Hands back what cairo and fontconfig keep of the fonts until the process ends, so that a
// leak checker reports the program's own memory only. No cairo object may be left.
void ReleaseChartFonts();
