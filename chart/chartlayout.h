// The lap chart as a list of shapes in pixels: worked out once, then painted on any
// surface (chart/chartpaint.h), so that the SVG and the PNG are one drawing.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "chart/chartseries.h"

// What a shape is painted with; the colours are the painter's.
enum class Ink {
    Paper,        // the picture's ground, where the time axis is cut
    Axis, Grid, Text, Faint,
    Bar,          // a lap, or the part of a column up to its lowest lap
    Band,         // a column from its lowest lap to its highest
    ColumnMean,   // the mean of a column's laps
    Best, Worst,
    Mean, MeanText,
};

struct Shape {
    enum Kind {
        Rect,       // x, y, w, h: filled
        Box,        // a label's: filled white, framed in the ink
        Triangle,   // pointing down: apex at (x, y), w wide, h high
        Line,       // from (x, y) to (x + w, y + h), one pixel wide
        Text,       // baseline at y; x is the left end, the middle or the right end
    } kind;
    Ink ink;
    double x, y, w = 0, h = 0;
    std::string text = {};
    double size = 0;
    bool bold = false;
    int align = -1;   // -1 left, 0 middle, 1 right
};

struct Chart {
    int width = 0, height = 0;
    // The plot: columns x0 to x1 - 1, rows y0 to base - 1 above the axis at row base; a
    // value v stands Rows(v) rows high, its top at row base - Rows(v).
    int x0 = 0, x1 = 0, y0 = 0, base = 0;
    long yMin = 0, yMax = 0;       // hundredths at the axis and at row y0
    bool envelope = false;         // one column a pixel holds several laps
    std::string title;             // also the picture's title in its metadata
    std::string figures;           // best, worst and mean as the labels say them
    std::vector<Shape> shapes;     // in painting order
    int Rows(long hund) const;
};

// The width in pixels of `text` in the chart's font at `size`.
using TextWidth = std::function<double(const std::string& text, double size, bool bold)>;

// The chart of `series`, the laps of the lap file named `file`.
Chart LayOutChart(const ChartSeries& series, const std::string& file, const TextWidth& width);
