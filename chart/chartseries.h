// What a chart shows of a lap file, gathered in one pass in the same memory for any length.
#pragma once
#include "chart/lapbins.h"
#include "timer/export.h"

struct ChartSeries {
    LapFigures figures;   // count, best, worst and mean, as the JSON export has them
    LapBins bins;
    long lastTotal = 0;   // the total time at the end of the last lap, in hundredths
    void Add(const LapRow& r);
};

// Reads the laps of the lap file `name` as the export reads them. False, with errno set,
// when it does not open.
bool ReadChartSeries(const char* name, ChartSeries* series);
