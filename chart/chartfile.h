// The chart as a file: SVG or PNG, each with the chart's title and figures in its
// metadata, where a browser, an image viewer or a screen reader finds them.
#pragma once
#include <cstdio>
#include "chart/chartlayout.h"

// False when the picture could not be made or written whole.
bool WriteChartSvg(const Chart& chart, FILE* out);
bool WriteChartPng(const Chart& chart, FILE* out);
