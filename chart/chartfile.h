// The chart as a file: SVG or PNG, each with the chart's title and figures in its
// metadata, where a browser, an image viewer or a screen reader finds them.
#pragma once
#include <cstdio>
#include <string>
#include "chart/chartlayout.h"

// The whole picture is drawn before its first byte is written, so that a cairo that fails
// writes nothing. False when the picture could not be made, with cairo's reason in `*why`,
// or not written whole, with `*why` empty and errno set.
bool WriteChartSvg(const Chart& chart, FILE* out, std::string* why);
bool WriteChartPng(const Chart& chart, FILE* out, std::string* why);
