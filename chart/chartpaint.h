// The chart's shapes painted with cairo, in the chart's font and colours.
#pragma once
#include "chart/chartlayout.h"

// As <cairo.h> has them, which only the painter and the surfaces need.
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// Paints `chart` on `cr`, whose surface is chart.width x chart.height pixels.
void PaintChart(cairo_t* cr, const Chart& chart);
// Text widths as PaintChart draws the texts, on any surface. A text that cairo cannot
// measure is 0 wide, and cairo's reason goes to `*failure` (when given), which must
// outlive the function.
TextWidth ChartTextWidth(std::string* failure = nullptr);
// Why cairo cannot draw on `surface` (through `cr`): its status as cairo says it, or that
// it gave none (null); empty when all is well.
std::string CairoFailure(cairo_surface_t* surface);
std::string CairoFailure(cairo_surface_t* surface, cairo_t* cr);
// False when cairo, which draws the chart, cannot be loaded (chart/cairo_lazy.cpp).
bool ChartPainterLoaded();
// Hands back what cairo and fontconfig keep of the fonts until the process ends, so that a
// leak checker reports the program's own memory only. No cairo object may be left.
void ReleaseChartFonts();
