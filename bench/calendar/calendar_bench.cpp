// Every mouse move repaints the whole control, so layout and paint must be cheap.
// Run: QT_QPA_PLATFORM=offscreen calendar_bench
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>
#include <random>

#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "calendar/views/month_view.h"
#include "calendar/views/week_view.h"
#include "toolkit/control.h"
#include "toolkit/window.h"

namespace {

const Date kMonday = Date::fromYmd(2012, 9, 3);

struct Control {
    std::unique_ptr<TWindow> parent;
    std::unique_ptr<TMirel> m;

    Control() {
        MIREL_SETFIRSTDATE(2);
        parent = std::make_unique<TWindow>();
        parent->resize(1920, 1080);
        parent->SetBrush(TBrush::New(RGB(255, 255, 255)));
        m = std::make_unique<TMirel>(parent.get());
        parent->show();
        QApplication::processEvents();
    }
    void Week() {
        m->oWeekView->nStartHour = 0;
        m->oWeekView->nEndHour = 25;
        m->SetWeekView(kMonday + 2, 30);
    }
    // n items over the week, starting between hStart and hEnd, 15 to 120
    // minutes long: many overlap.
    void LoadWeek(int n, int hStart, int hEnd) {
        std::mt19937 rnd(42);
        std::uniform_int_distribution<int> day(0, 6), slot(hStart * 4, hEnd * 4 - 1), len(1, 8);
        for (int i = 0; i < n; ++i) {
            const int q = slot(rnd);
            const int start = q / 4 * 100 + q % 4 * 15;
            const int endQ = std::min(q + len(rnd), 24 * 4);
            const int end = endQ / 4 * 100 + endQ % 4 * 15;
            const Date d = kMonday + day(rnd);
            m->LoadDates(start, end, d, d, "", "Appointment " + std::to_string(i), i);
        }
        m->oWeekView->BuildDates();
    }
};

void BM_WeekBuildDates2000(benchmark::State& state) {
    Control c;
    c.Week();
    c.LoadWeek(2000, 0, 24);
    for (auto _ : state) c.m->oWeekView->BuildDates();
}
BENCHMARK(BM_WeekBuildDates2000)->Unit(benchmark::kMillisecond);

void WeekPaint(benchmark::State& state, int items) {
    Control c;
    c.Week();
    // The first 21 hours are on screen at 1080 pixels.
    c.LoadWeek(items, 1, 20);
    int visible = 0;
    for (const auto& [id, item] : c.m->hCalInfo) visible += item->lVisible;
    state.counters["visible"] = visible;
    for (auto _ : state) c.m->oWindow()->Paint();
}

void BM_WeekPaint500(benchmark::State& state) {
    WeekPaint(state, 500);
}
BENCHMARK(BM_WeekPaint500)->Unit(benchmark::kMillisecond);

void BM_WeekPaintEmpty(benchmark::State& state) {
    WeekPaint(state, 0);
}
BENCHMARK(BM_WeekPaintEmpty)->Unit(benchmark::kMillisecond);

// A reload of more items than the identifiers run to: from the 10001st on,
// every identifier drawn is taken.
void BM_Load20000(benchmark::State& state) {
    Control c;
    for (auto _ : state) {
        c.m->Reset();
        for (int i = 0; i < 20000; ++i) c.m->LoadDates(800, 830, kMonday, kMonday, "", "Item", i);
    }
    state.counters["items"] = double(c.m->hCalInfo.size());
}
BENCHMARK(BM_Load20000)->Unit(benchmark::kMillisecond);

void MonthPaint(benchmark::State& state, int perDay) {
    Control c;
    TMonthView* v = c.m->oMonthView;
    v->SetDate(Date::fromYmd(2012, 9, 6));
    for (Date d = v->dStart; d <= v->dEnd; d += 1)
        for (int i = 0; i < perDay; ++i)
            c.m->LoadDates(800 + i * 30, 830 + i * 30, d, d, "", "Item", i);
    v->BuildDates();
    for (auto _ : state) c.m->oWindow()->Paint();
}

void BM_MonthPaint20PerDay(benchmark::State& state) {
    MonthPaint(state, 20);
}
BENCHMARK(BM_MonthPaint20PerDay)->Unit(benchmark::kMillisecond);

void BM_MonthPaintEmpty(benchmark::State& state) {
    MonthPaint(state, 0);
}
BENCHMARK(BM_MonthPaintEmpty)->Unit(benchmark::kMillisecond);

// ---- dragging an appointment
// The pointer path of a drag in a week of 500 appointments: each mouse move
// finds the new place, and the repaint it asks for draws the week with the
// outline. Reported per mouse move.
void BM_WeekDragMove500(benchmark::State& state) {
    Control c;
    c.Week();
    c.LoadWeek(500, 1, 20);
    TWeekView* w = c.m->oWeekView;
    w->bOnMove = [](TMirel*, const TCalInfoRef&, Date, int, int) { return false; };
    TCalInfoRef item;
    for (const auto& [id, i] : c.m->hCalInfo)
        if (i->lVisible && i->nTop() > 100 && i->nBottom() - i->nTop() > 30) item = i;
    if (!item) {
        state.SkipWithError("no appointment in sight");
        return;
    }
    auto* win = c.m->oWindow();
    const int x0 = int(item->nLeft() + item->nRight()) / 2;
    const int y0 = int(item->nTop()) + 8;
    win->LButtonDown(y0, x0, MK_LBUTTON);
    int step = 0;
    for (auto _ : state) {
        // Across the days and up and down the hours in sight, away from the edges.
        const int x = 100 + (step * 37) % 1700;
        const int y = 200 + (step * 53) % 700;
        ++step;
        win->MouseMove(y, x, MK_LBUTTON);
        win->Paint();
    }
    state.counters["dragging"] = c.m->IsDragging();
    c.m->CancelDrag();
    win->LButtonUp(y0, x0, 0);
}
BENCHMARK(BM_WeekDragMove500)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
