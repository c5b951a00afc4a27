#pragma once

#include <vector>

#include "toolkit/brush.h"

// One band of a vertical gradient: its share of the height and the colours at
// its top and at its bottom.
struct TGradBand {
    double nFraction = 1;
    int nColorTop = 0;
    int nColorBottom = 0;
};

// Bands stacked downwards; the last one reaches the bottom of the filled area.
using TGradient = std::vector<TGradBand>;

// Rows [from, to) each band covers when the gradient fills rows [nTop, nBottom).
struct TGradSpan {
    int from;
    int to;
    const TGradBand* band;
};
std::vector<TGradSpan> GradientSpans(int nTop, int nBottom, const TGradient& aGrad);

// Colour of row y inside a band spanning rows [from, to): the top colour at
// `from`, blending linearly towards the bottom colour at `to`.
int GradientColorAt(const TGradBand& band, int from, int to, int y);

// A brush for filling shapes: the gradient runs from y = 0 (first colour) to
// y = nBottom (last colour) whatever the shape, anchored at the device origin,
// so shapes lower down show a shorter, darker part of the ramp. nTop, nLeft and
// nRight are accepted for the callers' sake and do not change the brush.
TBrushRef GradientBrush(int nTop, int nLeft, int nRight, int nBottom, const TGradient& aGrad);
