/*
 * Turns a list of bands with height shares into row spans, per-row colours and a Qt linear brush.
 * Each function sums the shares cumulatively and counts negative shares as zero. The last band is
 * stretched to the bottom, so the bands fill the whole area.
 */
#include "toolkit/gradient.h"

#include <QLinearGradient>
#include <algorithm>

std::vector<TGradSpan> GradientSpans(int nTop, int nBottom, const TGradient& aGrad) {
    std::vector<TGradSpan> spans;
    const int h = nBottom - nTop;
    if (h <= 0 || aGrad.empty()) return spans;
    spans.reserve(aGrad.size());
    double cum = 0;
    int from = nTop;
    for (size_t i = 0; i < aGrad.size(); ++i) {
        cum += std::max(0.0, aGrad[i].nFraction);
        // Cumulative ends keep rounding from drifting; the last band always reaches the bottom.
        int to = i + 1 == aGrad.size() ? nBottom : nTop + static_cast<int>(cum * h);
        to = std::clamp(to, from, nBottom);
        if (to > from) spans.push_back({from, to, &aGrad[i]});
        from = to;
    }
    return spans;
}

int GradientColorAt(const TGradBand& band, int from, int to, int y) {
    const int span = to - from;
    if (span <= 0 || band.nColorTop == band.nColorBottom) return band.nColorTop;
    const int off = std::clamp(y - from, 0, span);
    // Integer blend truncated toward zero; e.g. a channel going from 0 to 255 over a span of 10
    // gives 127 at offset 5.
    auto mix = [&](int a, int b) { return a + (b - a) * off / span; };
    return RGB(mix(GetRValue(band.nColorTop), GetRValue(band.nColorBottom)),
               mix(GetGValue(band.nColorTop), GetGValue(band.nColorBottom)),
               mix(GetBValue(band.nColorTop), GetBValue(band.nColorBottom)));
}

TBrushRef GradientBrush(int, int, int, int nBottom, const TGradient& aGrad) {
    if (aGrad.empty()) return TBrush::New(RGB(255, 255, 255));
    // With no height to span, the brush is the first band's top colour.
    if (nBottom <= 0) return TBrush::New(aGrad.front().nColorTop);
    QLinearGradient grad(0, 0, 0, nBottom);
    grad.setSpread(QGradient::PadSpread);
    QGradientStops stops;
    // Qt keeps stops of one position in the wrong order, so each stop lies a hair after the last.
    auto add = [&stops](double pos, int nColor) {
        // e.g. a band ending at 0.5 followed by one starting at 0.5 gives stops at 0.5 and
        // 0.500001, which makes a hard edge.
        if (!stops.isEmpty() && pos <= stops.last().first) pos = stops.last().first + 1e-6;
        if (pos > 1.0) {
            // A stop past 1.0 is pinned to 1.0, and it is dropped once a stop already sits there.
            if (!stops.isEmpty() && stops.last().first >= 1.0) return;
            pos = 1.0;
        }
        stops.append({pos, toQColor(nColor)});
    };
    double cum = 0;
    for (size_t i = 0; i < aGrad.size(); ++i) {
        add(cum, aGrad[i].nColorTop);
        cum += std::max(0.0, aGrad[i].nFraction);
        add(i + 1 == aGrad.size() ? 1.0 : std::min(cum, 1.0), aGrad[i].nColorBottom);
    }
    grad.setStops(stops);
    return std::make_shared<TBrush>(aGrad.front().nColorTop, QBrush(grad));
}
