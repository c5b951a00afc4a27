/*
 * Checks how GradientSpans splits a vertical range into bands by fraction, and how GradientColorAt
 * interpolates within one band. Each case lists the expected [from, to) row pairs. The last band
 * is stretched or cut so it ends exactly at bottom, a zero-fraction band yields no span, and zero
 * height or no bands yield nothing.
 */
#include "toolkit/gradient.h"

#include <gtest/gtest.h>

namespace {

struct SpanCase {
    const char* name;
    int top, bottom;
    TGradient grad;
    std::vector<std::pair<int, int>> spans;
};

TEST(GradientTest, BandsStackDownwardsAndTheLastReachesTheBottom) {
    const int a = RGB(1, 2, 3), b = RGB(4, 5, 6);
    const SpanCase cases[] = {
        {"one band", 10, 30, {{1, a, b}}, {{10, 30}}},
        {"two halves", 0, 20, {{0.5, a, b}, {0.5, b, a}}, {{0, 10}, {10, 20}}},
        {"odd height", 0, 21, {{0.5, a, b}, {0.5, b, a}}, {{0, 10}, {10, 21}}},
        {"short fractions", 0, 10, {{0.2, a, b}, {0.2, b, a}}, {{0, 2}, {2, 10}}},
        {"too long fractions", 0, 10, {{0.8, a, b}, {0.8, b, a}}, {{0, 8}, {8, 10}}},
        {"empty band", 0, 10, {{0, a, b}, {1, b, a}}, {{0, 10}}},
        {"no height", 5, 5, {{1, a, b}}, {}},
        {"no bands", 0, 10, {}, {}},
    };
    for (const SpanCase& c : cases) {
        std::vector<std::pair<int, int>> got;
        for (const TGradSpan& s : GradientSpans(c.top, c.bottom, c.grad))
            got.push_back({s.from, s.to});
        EXPECT_EQ(got, c.spans) << c.name;
    }
}

TEST(GradientTest, ColourRunsFromTopTowardsBottom) {
    const TGradBand band{1, RGB(0, 100, 200), RGB(100, 0, 200)};
    EXPECT_EQ(GradientColorAt(band, 10, 20, 10), RGB(0, 100, 200));
    // Row 15 is halfway through rows 10..20, so each channel is the midpoint: 0 to 100 gives 50.
    EXPECT_EQ(GradientColorAt(band, 10, 20, 15), RGB(50, 50, 200));
    // Row 19 is 9/10 of the way, giving 90 and 10. The end colour itself is never reached inside
    // the range.
    EXPECT_EQ(GradientColorAt(band, 10, 20, 19), RGB(90, 10, 200));
}

}  // namespace
