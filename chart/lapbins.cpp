/*
 * Sums up laps as they come, halving the number of bins whenever they run out, and answers for any
 * run of bins through Span. Add relies on all bins but the last being full.
 */
#include <algorithm>
#include "chart/lapbins.h"

LapBins::LapBins() {
    bins_.reserve(Capacity);
}

void LapBins::Add(long hund) {
    if (bins_.empty() || inLast_ == perBin_) {
        if ((int)bins_.size() == Capacity) {
            // Only ever with every bin full: each pair makes one full bin of twice the laps.
            for (int k = 0; k < Capacity / 2; ++k) {
                const LapBin& a = bins_[2 * k];
                const LapBin& b = bins_[2 * k + 1];
                bins_[k] = {std::min(a.lo, b.lo), std::max(a.hi, b.hi), a.sum + b.sum};
            }
            bins_.resize(Capacity / 2);
            // Lap 32769 turns 32768 bins of one lap into 16384 of two, then opens a new bin.
            perBin_ *= 2;
        }
        bins_.push_back({(int32_t)hund, (int32_t)hund, 0});
        inLast_ = 0;
    }
    LapBin& b = bins_.back();
    b.lo = std::min(b.lo, (int32_t)hund);
    b.hi = std::max(b.hi, (int32_t)hund);
    b.sum += hund;
    inLast_++;
    laps_++;
}

LapSpan LapBins::Span(int from, int to) const {
    LapSpan s;
    from = std::max(from, 0);
    to = std::min(to, Bins());
    if (from >= to) return s;
    s.first = from * perBin_ + 1;
    // The last bin may be part full: with 10 laps, 4 a bin, bins [1, 3) hold min(10, 12) - 4 = 6.
    s.laps = std::min(laps_, to * perBin_) - from * perBin_;
    s.lo = bins_[from].lo;
    s.hi = bins_[from].hi;
    for (int k = from; k < to; ++k) {
        s.lo = std::min<long>(s.lo, bins_[k].lo);
        s.hi = std::max<long>(s.hi, bins_[k].hi);
        s.sum += bins_[k].sum;
    }
    return s;
}
