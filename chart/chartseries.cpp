#include "chart/chartseries.h"

void ChartSeries::Add(const LapRow& r) {
    figures.Add(r);
    bins.Add(r.lapHund);
    lastTotal = r.totalHund;
}

// The export's reader, so that the chart has the laps and numbers that the CSV and JSON
// have.
bool ReadChartSeries(const char* name, ChartSeries* series) {
    LapRowReader rows;
    if (!OpenLapRows(&rows, name)) return false;
    for (LapRow r; NextLapRow(&rows, &r);) series->Add(r);
    SaySkippedLines(name, &rows);
    CloseLapRows(&rows);
    return true;
}
