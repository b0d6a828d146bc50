// A series of any number of laps summed up in a fixed number of bins, for a chart: each bin
// holds an equal run of consecutive laps (the last one may hold fewer) with their lowest,
// highest and sum. When the bins are full, neighbours merge in pairs and every bin holds
// twice as many laps, so the memory is the same for ten laps or ten million, and one pass
// over the file is enough although the number of laps is known only at its end.
#pragma once
#include <cstdint>
#include <vector>

struct LapBin {
    int32_t lo, hi;     // hundredths
    int64_t sum;
};

// What a run of bins holds together.
struct LapSpan {
    long long first = 0;   // the number of its first lap, from 1
    long long laps = 0;
    long lo = 0, hi = 0;
    long long sum = 0;
    // The mean, to the nearest hundredth (halves up).
    long Mean() const { return laps ? (long)((2 * sum + laps) / (2 * laps)) : 0; }
};

class LapBins {
public:
    // Enough that each column of a chart about a thousand columns wide takes 15 bins or
    // more once they merge, so that columns differ by a few per cent in laps at most.
    static constexpr int Capacity = 32768;

    LapBins();
    void Add(long hund);
    long long Laps() const { return laps_; }
    int Bins() const { return (int)bins_.size(); }
    long long LapsPerBin() const { return perBin_; }
    // Bins [from, to) together.
    LapSpan Span(int from, int to) const;

private:
    std::vector<LapBin> bins_;
    long long perBin_ = 1;
    long long inLast_ = 0;   // laps in the last bin
    long long laps_ = 0;
};
