#include "chart/chartseries.h"
#include "machine/dosfile.h"
#include "timer/lapline.h"
#include "timer/timeval.h"

void ChartSeries::Add(const LapRow& r) {
    figures.Add(r);
    bins.Add(r.lapHund);
    lastTotal = r.totalHund;
}

static long Hundredths(const char* text) {
    struct time t;
    SReadTime(&t, text);
    return ((t.ti_hour * 60L + t.ti_min) * 60L + t.ti_sec) * 100L + t.ti_hund;
}

bool ReadChartSeries(const char* name, ChartSeries* series) {
    DFILE* f = dfopen(name, "r");
    if (!f) return false;
    // The export's reads and line check, so that the chart has the laps and numbers that
    // the CSV and JSON have.
    char s[LapReadLimit];
    while (dfgets(s, sizeof s, f)) {
        if (!LapLineOk(s)) continue;
        series->Add({(int)series->figures.n + 1, Hundredths(s), Hundredths(s + 12)});
    }
    dfclose(f);
    return true;
}
