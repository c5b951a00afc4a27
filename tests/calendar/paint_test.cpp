// Each view painted into an image, checked pixel by pixel where the layout
// fixes the colours.
#include <gtest/gtest.h>

#include "cal_fixture.h"
#include "calendar/arrows.h"

namespace {

const Date kWed = Date::fromYmd(2012, 9, 5);
constexpr int kGrid = RGB(141, 174, 217);
constexpr int kGrid2 = RGB(230, 237, 247);
constexpr int kHeader = RGB(165, 191, 225);
constexpr int kWhite = RGB(255, 255, 255);
constexpr int kOrange = RGB(235, 137, 0);
constexpr int kDarkBlue = RGB(0, 0, 100);
constexpr int kBlack = 0;

int DarkPixels(const QImage& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (qGray(img.pixel(x, y)) < 100) ++n;
    return n;
}

// Day view of Wednesday 2012-09-05 from 02:00 in 30-minute rows, 700 x 960.
struct DayPaint : ::testing::Test {
    Cal cal{700, 960};
    void SetUp() override { cal.ShowDay(kWed); }
};

TEST_F(DayPaint, RowLinesLabelsAndHeader) {
    const QImage img = cal.Shot();
    EXPECT_EQ(Pixel(img, 300, 108), kGrid);           // 03:00, across the grid
    EXPECT_EQ(Pixel(img, 10, 108), kGrid);            // and through the label column
    EXPECT_EQ(Pixel(img, 300, 84), kGrid2);           // 02:30, light
    EXPECT_EQ(Pixel(img, 30, 84), kGrid);             // its tick
    EXPECT_EQ(Pixel(img, 10, 84), kWhite);            // no line left of the tick
    EXPECT_EQ(Pixel(img, 300, 100), kWhite);          // a cell
    EXPECT_EQ(Pixel(img, 300, 60 + 36 * 24), kGrid);  // the line under the last row
    EXPECT_GT(DarkPixels(img, 0, 61, 49, 84), 5);     // " 2:00 am"
    EXPECT_EQ(DarkPixels(img, 0, 85, 49, 108), 0);    // 02:30 has no label
    EXPECT_EQ(Pixel(img, 650, 40), kHeader);
    EXPECT_EQ(Pixel(img, 650, 35), kGrid);            // strip outline
    EXPECT_GT(DarkPixels(img, 300, 36, 450, 59), 5);  // "Wednesday"
    EXPECT_GT(DarkPixels(img, 72, 0, 400, 34), 20);   // the title
}

TEST_F(DayPaint, SelectedCellsAreDarkBlueAboveTheirRowLine) {
    cal.day()->aSelectedRow = {{3, 1}, {4, 1}};
    const QImage img = cal.Shot();
    EXPECT_EQ(Pixel(img, 300, 109), kDarkBlue);
    EXPECT_EQ(Pixel(img, 300, 155), kDarkBlue);
    EXPECT_EQ(Pixel(img, 300, 108), kGrid);   // 03:00 line above
    EXPECT_EQ(Pixel(img, 300, 132), kGrid2);  // 03:30 line between
    EXPECT_EQ(Pixel(img, 300, 156), kGrid);   // 04:00 line below
    EXPECT_EQ(Pixel(img, 300, 157), kWhite);
}

TEST_F(DayPaint, TodaysHeaderHasTheTwoBandGradient) {
    cal.ShowDay(Date::today());
    const QImage img = cal.Shot();
    EXPECT_EQ(Pixel(img, 690, 36), RGB(255, 237, 121));
    const int mid = Pixel(img, 690, 47);
    EXPECT_EQ(GetRValue(mid), 255);
    EXPECT_LT(GetGValue(mid), 237);
    EXPECT_GT(GetGValue(mid), 210);
    EXPECT_GT(GetGValue(Pixel(img, 690, 57)), GetGValue(mid));
}

TEST_F(DayPaint, ItemsAreNotchedGradientBoxesWithAnOutline) {
    cal.Load(900, 1000, kWed, "Dentist");
    cal.day()->BuildDates();
    const TCalInfoRef item = cal.m->hCalInfo.begin()->second;
    ASSERT_EQ(item->aCoords, (TBox{396, 50, 444, 696}));
    QImage img = cal.Shot();
    EXPECT_EQ(Pixel(img, 300, 396), kGrid);  // top edge
    EXPECT_EQ(Pixel(img, 696, 425), kGrid);  // right edge
    EXPECT_EQ(Pixel(img, 53, 425), kGrid);   // left edge, set in by 3
    EXPECT_EQ(Pixel(img, 51, 425), kWhite);  // left of it: the cell
    // The fill is a ramp from y = 0 to the box's bottom.
    const int fill = Pixel(img, 600, 430);
    EXPECT_NEAR(GetRValue(fill), 225 - 44.0 * 430 / 444, 2);
    EXPECT_NEAR(GetBValue(fill), 247 - 17.0 * 430 / 444, 2);
    EXPECT_NE(Pixel(img, 51, 398), kWhite);             // the tab at the top left is filled
    EXPECT_GT(DarkPixels(img, 56, 400, 200, 441), 20);  // " 9:00 am  Dentist"
    EXPECT_EQ(DarkPixels(img, 50, 400, 54, 441), 0);

    item->lSelected = true;
    img = cal.Shot();
    EXPECT_EQ(Pixel(img, 300, 396), kBlack);
    EXPECT_TRUE(Pixel(img, 300, 395) == kBlack || Pixel(img, 300, 397) == kBlack);
    EXPECT_EQ(Pixel(img, 600, 430), fill);
}

TEST_F(DayPaint, ItemsScrolledAboveTheGridAreCoveredByTheTitleBand) {
    cal.ShowDay(kWed, 0, 24, 30);
    cal.parent->resize(700, 600);
    QApplication::processEvents();
    cal.Load(0, 100, kWed);
    cal.day()->BuildDates();
    cal.day()->VScrollSkip(30);
    const QImage img = cal.Shot();
    EXPECT_EQ(Pixel(img, 650, 20), kWhite);
    EXPECT_NE(Pixel(img, 650, 70), kWhite);  // the rest of the item still shows
}

// Rows before 2:00 and after the grid's end sit in its first and last row, and
// the day's name cell counts them in an orange frame at its right.
TEST_F(DayPaint, AppointmentsOutsideTheHoursAreCountedAndInTheEdgeRows) {
    EXPECT_EQ(Pixel(cal.Shot(), 690, 40), kHeader);  // nothing outside: no count
    cal.Load(30, 100, kWed, "early", 1);
    cal.Load(2300, 2330, kWed, "late", 2);
    cal.Load(2000, 2030, kWed + 1, "next day", 3);  // another day: not counted
    cal.day()->BuildDates();
    EXPECT_EQ(cal.day()->OutsideHours(kWed), std::make_pair(1, 1));
    for (const auto& [id, item] : cal.m->hCalInfo) {
        const double top = item->nIdx == 1 ? 60 : item->nIdx == 2 ? 60 + 35 * 24 : item->nTop();
        EXPECT_EQ(item->nTop(), top) << item->nIdx;  // first row, last row
    }
    const QImage img = cal.Shot();
    int orange = 0;
    for (int x = 450; x < 700; ++x) orange += Pixel(img, x, 38) == kOrange;
    EXPECT_GT(orange, 40);                             // the frame's top edge
    EXPECT_GT(DarkPixels(img, 450, 39, 696, 56), 20);  // "+1 earlier, +1 later"
    // Reached by the pointer where they are drawn.
    EXPECT_EQ(cal.day()->ItemAt(70, 300)->nIdx, 1);
    EXPECT_EQ(cal.day()->ItemAt(60 + 35 * 24 + 10, 300)->nIdx, 2);
}

TEST_F(DayPaint, ArrowsAndTheirHoverImages) {
    QImage img = cal.Shot();
    EXPECT_EQ(Pixel(img, 15 + 6, 15 + 5), kBlack);  // tip row of "previous"
    EXPECT_EQ(Pixel(img, 15 + 1, 15 + 5), kBlack);
    EXPECT_EQ(Pixel(img, 15 + 1, 15 + 1), kWhite);  // row 1 covers columns 5 and 6 only
    EXPECT_EQ(Pixel(img, 40 + 1, 15 + 1), kBlack);  // "next" row 1: columns 1 and 2
    EXPECT_EQ(Pixel(img, 15, 15), kWhite);          // the border is left out
    cal.Move(25, 25);
    img = cal.Shot();
    EXPECT_EQ(Pixel(img, 21, 20), RGB(240, 240, 0));
    EXPECT_EQ(Pixel(img, 41, 16), kBlack);
    cal.Move(50, 25);
    img = cal.Shot();
    EXPECT_EQ(Pixel(img, 21, 20), kBlack);
    EXPECT_EQ(Pixel(img, 41, 16), RGB(240, 240, 0));
    // Leaving the window (to the panel beside the arrows) puts the arrow out.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(cal.win(), &leave);
    img = cal.Shot();
    EXPECT_EQ(Pixel(img, 41, 16), kBlack);
    EXPECT_FALSE(cal.day()->lOverNext);
}

// Width of the dark run in the header strip right of the day number.
int NameWidth(const QImage& img, int x0, int x1) {
    int first = -1, last = -1;
    for (int x = x0; x < x1; ++x)
        for (int y = 36; y < 59; ++y)
            if (qGray(img.pixel(x, y)) < 100) {
                if (first < 0) first = x;
                last = x;
            }
    return first < 0 ? 0 : last - first + 1;
}

TEST(HeaderNames, FullShortOrNoneByTheCellWidth) {
    // Grid widths of the day view: 101 and up full, 62 to 100 three letters,
    // 61 and below none.
    int widths[3];
    const int grids[3] = {101, 100, 61};
    for (int i = 0; i < 3; ++i) {
        Cal cal(grids[i] + 54, 960);
        cal.ShowDay(kWed);
        widths[i] = NameWidth(cal.Shot(), 51 + 20, 51 + grids[i]);
    }
    EXPECT_GT(widths[0], widths[1] + 10);  // "Wednesday" against "Wed"
    EXPECT_GT(widths[1], 5);
    EXPECT_EQ(widths[2], 0);
    // Week view: columns of 101 write names out, columns of 100 shorten them.
    Cal wide(707 + 54, 900), narrow(700 + 54, 900);
    wide.ShowWeek(kWed, 8, 18);
    narrow.ShowWeek(kWed, 8, 18);
    EXPECT_GT(NameWidth(wide.Shot(), 51 + 2 * 101 + 20, 51 + 3 * 101 - 2),
              NameWidth(narrow.Shot(), 51 + 2 * 100 + 20, 51 + 3 * 100 - 2) + 10);
}

TEST(Arrows, HoverImagesDifferOnlyInColourAndMirrorEachOther) {
    const TBitmapRef next = HNEXTITEM(), prev = HPREVITEM();
    const TBitmapRef nextO = HNEXTITEMO(), prevO = HPREVITEMO();
    for (const auto& b : {next, prev, nextO, prevO}) {
        ASSERT_TRUE(b);
        EXPECT_EQ(b->nWidth(), 8);
        EXPECT_EQ(b->nHeight(), 11);
        EXPECT_EQ(b->TransparentColor(), RGB(250, 0, 230));
    }
    const int widths[] = {0, 2, 3, 4, 5, 6, 5, 4, 3, 2, 0};
    for (int r = 0; r < 11; ++r) {
        for (int c = 0; c < 8; ++c) {
            const bool in = c >= 1 && c <= widths[r];
            EXPECT_EQ(next->Pixel(r, c), in ? kBlack : RGB(250, 0, 230)) << r << "," << c;
            EXPECT_EQ(nextO->Pixel(r, c), in ? RGB(240, 240, 0) : RGB(250, 0, 230));
            EXPECT_EQ(prev->Pixel(r, 7 - c), next->Pixel(r, c));
            EXPECT_EQ(prevO->Pixel(r, 7 - c), nextO->Pixel(r, c));
        }
    }
    EXPECT_NE(HNEXTITEM(), next);  // a new bitmap on every call
}

// Week of 3-9 September 2012, grid 707 wide: columns of 101.
struct WeekPaint : ::testing::Test {
    Cal cal{707 + 54, 900};
    void SetUp() override { cal.ShowWeek(kWed, 8, 18); }
};

TEST_F(WeekPaint, NarrowDayCellsCountOutsideAppointmentsByNumber) {
    cal.Load(700, 730, kWed, "before eight", 1);
    cal.week()->BuildDates();
    EXPECT_EQ(cal.week()->OutsideText(kWed), "+1 earlier");
    const QImage img = cal.Shot();
    const int cw = 707 / 7;
    const int right = 50 + 3 * cw;  // Wednesday's cell ends here
    int orange = 0;
    for (int x = right - cw / 2; x < right; ++x) orange += Pixel(img, x, 38) == kOrange;
    EXPECT_GT(orange, 8);
    EXPECT_EQ(Pixel(cal.Shot(), right + cw - 8, 38), kHeader);  // Thursday: none
}

TEST_F(WeekPaint, SeparatorsHeaderAndTheSelectedDaysFrame) {
    const QImage img = cal.Shot();
    for (int i = 1; i < 7; ++i) {
        EXPECT_EQ(Pixel(img, 50 + i * 101, 200), kGrid) << i;
        if (i != 2 && i != 3) {  // those two are the orange frame's edges here
            EXPECT_EQ(Pixel(img, 50 + i * 101, 40), kGrid) << i;
        }
    }
    EXPECT_EQ(Pixel(img, 50 + 3 * 101 - 5, 200), kWhite);
    // Wednesday is the third column; its header cell is framed in orange.
    const int left = 2 * 101 + 51;
    EXPECT_EQ(Pixel(img, left - 1, 45), kOrange);
    EXPECT_EQ(Pixel(img, left + 50, 35), kOrange);
    EXPECT_EQ(Pixel(img, left + 50, 60), kOrange);
    EXPECT_EQ(Pixel(img, left + 95, 40), kHeader);
    EXPECT_EQ(Pixel(img, 101 + 95, 40), kHeader);  // Tuesday: no frame
    EXPECT_EQ(Pixel(img, 101 + 50, 35), kGrid);
    EXPECT_GT(DarkPixels(img, 51, 36, 151, 59), 10);  // "Monday" and " 3"
}

TEST_F(WeekPaint, SelectedCellsFillTheWholeCellUnderTheLines) {
    cal.week()->aSelectedRow = {{2, 2}, {3, 2}};
    const QImage img = cal.Shot();
    EXPECT_EQ(Pixel(img, 200, 90), kDarkBlue);
    EXPECT_EQ(Pixel(img, 200, 108), kGrid);  // 09:00 line over the selection
    EXPECT_EQ(Pixel(img, 200, 84), kGrid2);  // 08:30 line
    EXPECT_EQ(Pixel(img, 200, 131), kDarkBlue);
    EXPECT_EQ(Pixel(img, 200, 132), kGrid2);
    EXPECT_EQ(Pixel(img, 300, 90), kWhite);  // another column
}

TEST_F(WeekPaint, TheHeaderCellOfTodayHasTheTodayGradient) {
    // A Sunday opens the week after it when Monday comes first.
    const Date today = Date::today();
    cal.ShowWeek(cal.m->GetFirstDateWeek(today) > today ? today - 1 : today, 8, 18);
    const QImage img = cal.Shot();
    const int col = today - cal.week()->GetFirstDateWeek();
    ASSERT_TRUE(col >= 0 && col < 7);
    EXPECT_EQ(Pixel(img, 51 + col * 101 + 95, 36), RGB(255, 237, 121));
}

// September 2012 with Monday first: five rows of 88, columns of 100.
struct MonthPaint : ::testing::Test {
    Cal cal{731, 504};
    void SetUp() override {
        cal.month()->SetDate(Date::fromYmd(2012, 9, 6));
        cal.month()->BuildDates();
    }
};

TEST_F(MonthPaint, CellsOfOtherMonthsSelectionLabelsAndLines) {
    const QImage img = cal.Shot();
    const TCellRect aug27 = cal.month()->GetCoorFromPos(1, 1);
    const TCellRect sep6 = cal.month()->GetCoorFromPos(2, 4);
    const TCellRect sep12 = cal.month()->GetCoorFromPos(3, 3);
    EXPECT_EQ(Pixel(img, int(aug27.left) + 50, int(aug27.top) + 60), kHeader);  // shaded
    EXPECT_EQ(Pixel(img, int(sep6.left) + 50, int(sep6.top) + 60), kGrid2);     // selected
    EXPECT_EQ(Pixel(img, int(sep12.left) + 50, int(sep12.top) + 60), kWhite);
    EXPECT_EQ(Pixel(img, int(sep12.left) + 90, int(sep12.top) + 5), kHeader);  // day strip
    EXPECT_GT(
        DarkPixels(img, int(aug27.left), int(aug27.top), int(aug27.left) + 60, int(aug27.top) + 19),
        10);                                      // "Aug 27"
    EXPECT_EQ(Pixel(img, 22 + 100, 200), kGrid);  // column separator
    EXPECT_EQ(Pixel(img, 22 + 100, 45), kGrid);   // also between the names
    EXPECT_EQ(Pixel(img, 400, 60 + 88), kGrid);   // week separator
    EXPECT_EQ(Pixel(img, 400, 60 + 20), kGrid);
    // Week labels: light fill, outline, upward text inside.
    EXPECT_EQ(Pixel(img, 2, 120), kGrid);
    EXPECT_EQ(Pixel(img, 4, 85), kGrid2);
    EXPECT_GT(DarkPixels(img, 3, 82, 22, 149), 10);
    EXPECT_EQ(DarkPixels(img, 0, 61, 2, 499), 0);
    EXPECT_GT(DarkPixels(img, 72, 0, 400, 34), 20);  // "September  2012"
    EXPECT_GT(DarkPixels(img, 23, 41, 122, 59), 5);  // "Mon"
}

// A low window: the week labels are shorter than their texts, which must
// still stay inside them (not run into the strips beside the day numbers).
TEST(MonthLabels, TextsLongerThanTheirLabelsStayInside) {
    for (int h : {504, 360, 300}) {
        Cal cal{731, h};
        cal.month()->SetDate(Date::fromYmd(2012, 9, 6));
        const QImage img = cal.Shot();
        for (int r = 1; r <= cal.month()->nWks; ++r) {
            const TCellRect cell = cal.month()->GetCoorFromPos(r, 1);
            const int top = int(cell.top), labelTop = top + 20,
                      bottom = int(cell.top + cell.height);
            EXPECT_EQ(DarkPixels(img, 0, top - 1, 23, labelTop + 1), 0) << h << " row " << r;
            EXPECT_GT(DarkPixels(img, 3, labelTop + 1, 21, bottom - 1), 10) << h << " row " << r;
            // Its beginning is shown: text reaches down near the label's foot.
            EXPECT_GT(DarkPixels(img, 3, bottom - 16, 21, bottom - 1), 0) << h << " row " << r;
        }
    }
}

TEST_F(MonthPaint, TodaysCellIsFramedInOrange) {
    const Date today = Date::today();
    cal.month()->SetDate(today);
    const TCell pos = cal.month()->aTodayPos;
    ASSERT_GT(pos[0], 0);
    // Whatever day today is: the first column's frame borders the week labels.
    for (const TCell at : {pos, TCell{2, 1}, TCell{3, 7}, TCell{4, 4}}) {
        cal.month()->aTodayPos = at;
        const QImage img = cal.Shot();
        const TCellRect cell = cal.month()->GetCoorFromPos(at[0], at[1]);
        EXPECT_EQ(Pixel(img, int(cell.left) - 1, int(cell.top) + 40), kOrange)
            << at[0] << "," << at[1];
        EXPECT_EQ(Pixel(img, int(cell.left) + 95, int(cell.top)), RGB(255, 237, 121));
    }
}

// Cells 86 pixels high: three boxes fit (the third ends one pixel above the
// cell's foot), the fourth would run into the next week's row.
TEST_F(MonthPaint, PlainItemBoxesAndNoneThatDoNotFit) {
    const Date d = Date::fromYmd(2012, 9, 12);
    for (int i = 0; i < 4; ++i) cal.Load(900 + i * 100, 1000 + i * 100, d, "Meeting");
    cal.month()->BuildDates();
    const QImage img = cal.Shot();
    const TCellRect cell = cal.month()->GetCoorFromPos(3, 3);
    ASSERT_EQ(cell.height, 86);
    const int top = int(cell.top) + 22, left = int(cell.left) + 9;
    EXPECT_EQ(Pixel(img, left + 40, top), kGrid);
    EXPECT_EQ(Pixel(img, left, top + 10), kGrid);  // plain: the left edge is not set in
    EXPECT_NE(Pixel(img, left + 1, top + 10), kWhite);
    EXPECT_NE(Pixel(img, left + 40, top + 22 * 2 + 5), kWhite);   // the third shows
    EXPECT_EQ(Pixel(img, left + 40, top + 22 * 2 + 19), kGrid);   // with its foot
    EXPECT_EQ(Pixel(img, left + 40, top + 22 * 3 + 5), kHeader);  // the fourth is hidden
}

}  // namespace
