/*
 * Picks the whole-day rows that fall in a span of days and joins same-subject rows of consecutive
 * days into bars. Each bar then gets the lowest lane that is free on all its days. Sorting by day,
 * subject and row lets the join see each bar's days in order. The lane pass places earlier bars
 * first, and longer ones first among those that start on the same day.
 */
#include "calendar/band_layout.h"

#include <algorithm>
#include <tuple>

bool IsAllDay(const TCalInfo& oItem) {
    // A row from 0 to 2400, or wider, counts as whole-day; a row from 0 to 2359 does not.
    return oItem.nStart <= 0 && oItem.nEnd >= 2400;
}

std::vector<TBandBar> LayoutBand(const std::vector<TCalInfoRef>& aItems, Date dFirst, int nDays) {
    std::vector<TCalInfoRef> rows;
    for (const TCalInfoRef& item : aItems)
        if (item && IsAllDay(*item) && dFirst <= item->dStart && item->dStart < dFirst + nDays)
            rows.push_back(item);
    std::sort(rows.begin(), rows.end(), [](const TCalInfoRef& a, const TCalInfoRef& b) {
        return std::tie(a->dStart, a->cSubject, a->nIdx) <
               std::tie(b->dStart, b->cSubject, b->nIdx);
    });

    // A row joins the bar of the same subject that ended the day before.
    std::vector<TBandBar> bars;
    for (const TCalInfoRef& row : rows) {
        const int col = row->dStart - dFirst;
        auto run = std::find_if(bars.begin(), bars.end(), [&](const TBandBar& b) {
            // A row joins a bar only if the bar ends on the day before. Rows "Trip" in columns 2,
            // 3 and 4 make one bar with nFirst 2 and nSpan 3. A second "Trip" on day 3 starts its
            // own bar.
            return b.nFirst + b.nSpan == col && b.aItems.back()->cSubject == row->cSubject;
        });
        if (run != bars.end()) {
            run->aItems.push_back(row);
            ++run->nSpan;
        } else {
            bars.push_back({{row}, col, 1, 0});
        }
    }

    std::stable_sort(bars.begin(), bars.end(), [](const TBandBar& a, const TBandBar& b) {
        if (a.nFirst != b.nFirst) return a.nFirst < b.nFirst;
        return a.nSpan > b.nSpan;
    });
    std::vector<std::vector<bool>> taken;  // lane -> day column -> taken
    for (TBandBar& bar : bars) {
        int lane = 0;
        for (;; ++lane) {
            // Adds a lane of nDays free days when every existing lane clashes. Bars never pass
            // column nDays - 1, so the ranges stay inside it.
            if (lane == int(taken.size())) taken.emplace_back(nDays, false);
            const auto& days = taken[lane];
            if (std::none_of(days.begin() + bar.nFirst, days.begin() + bar.nFirst + bar.nSpan,
                             [](bool t) { return t; }))
                break;
        }
        bar.nLane = lane;
        std::fill(taken[lane].begin() + bar.nFirst, taken[lane].begin() + bar.nFirst + bar.nSpan,
                  true);
    }
    return bars;
}

int BandLanes(const std::vector<TBandBar>& aBars) {
    int n = 0;
    for (const TBandBar& b : aBars) n = std::max(n, b.nLane + 1);
    return n;
}

int BandHeightFor(int nLanes) {
    // With 5 lanes: min(5, 3) * 20 + 4 = 64; with 1 lane: 24.
    return nLanes <= 0 ? 0 : std::min(nLanes, kBandLinesShown) * kBandLine + 4;
}
