// A switch to a crowded month (10,000 appointments) and to a crowded week
// (2,000): the shell's SELECT and loading (AddDates) plus the view's layout
// (BuildDates). Needs the private test server (MIREL_TEST_DB_*); it fills and
// then empties the table citas there.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/sample_mirel.h"
#include "calendar/mirel.h"
#include "calendar/views/month_view.h"
#include "calendar/views/week_view.h"
#include "db/error.h"
#include "db/server.h"

using namespace brovan;

namespace {

const Date kMonth = Date::fromYmd(2031, 3, 1);  // far from today: start-up loads nothing
const Date kWeek = Date::fromYmd(2031, 6, 2);   // a Monday
constexpr int kMonthRows = 10000;
constexpr int kWeekRows = 2000;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Rows spread over `days` days from `first`, at times from 2:00 on, batched.
void fill(TBrovanSrv& srv, Date first, int days, int count) {
    std::string sql;
    for (int i = 0; i < count; ++i) {
        if (sql.empty()) sql = "INSERT INTO citas (dstart, start, endi, subject, texto) VALUES ";
        const Date d = first + i % days;
        const int start = 200 + (i / days % 16) * 100 + (i % 2) * 30;
        sql += "('" + d.toSql() + "'," + std::to_string(start) + "," + std::to_string(start + 100) +
               ",'Appointment " + std::to_string(i) + "','text')";
        if ((i + 1) % 1000 == 0 || i + 1 == count) {
            srv.Execute(sql);
            sql.clear();
        } else {
            sql += ",";
        }
    }
}

struct World {
    std::shared_ptr<TBrovanSrv> admin;
    std::unique_ptr<SampleMirel> program;
};
World* world = nullptr;

void BM_SwitchToCrowdedMonth(benchmark::State& state) {
    TMirel* mirel = world->program->oMirel.get();
    mirel->oMonthView->SetDate(kMonth);
    mirel->SetMonthView();
    TMirel* v = mirel->oView;
    for (auto _ : state) {
        world->program->AddDates(v->dStart, v->dEnd, v->nStartHour, v->nEndHour);
        v->BuildDates();
    }
    state.counters["items"] = static_cast<double>(mirel->hCalInfo.size());
}
BENCHMARK(BM_SwitchToCrowdedMonth)->Unit(benchmark::kMillisecond);

void BM_SwitchToCrowdedWeek(benchmark::State& state) {
    TMirel* mirel = world->program->oMirel.get();
    mirel->SetWeekView(kWeek);
    TMirel* v = mirel->oView;
    for (auto _ : state) {
        world->program->AddDates(v->dStart, v->dEnd, v->nStartHour, v->nEndHour);
        v->BuildDates();
    }
    state.counters["items"] = static_cast<double>(mirel->hCalInfo.size());
}
BENCHMARK(BM_SwitchToCrowdedWeek)->Unit(benchmark::kMillisecond);

// Live updates: the check of a shown month of 10,000 appointments that nobody
// changed (every 10 seconds while the program runs), and the same check after a
// write elsewhere in the table, which must look at the month's rows.
void BM_LiveCheckUnchangedMonth(benchmark::State& state) {
    TMirel* mirel = world->program->oMirel.get();
    mirel->oMonthView->SetDate(kMonth);
    mirel->SetMonthView();
    world->program->CheckLive();  // the first check after a load notes the month's checksum
    bool reloaded = false;
    for (auto _ : state) reloaded |= world->program->CheckLive();
    state.counters["items"] = static_cast<double>(mirel->hCalInfo.size());
    if (reloaded) state.SkipWithError("an unchanged month was reloaded");
}
BENCHMARK(BM_LiveCheckUnchangedMonth)->Unit(benchmark::kMillisecond);

void BM_LiveCheckAfterWriteElsewhere(benchmark::State& state) {
    TMirel* mirel = world->program->oMirel.get();
    mirel->oMonthView->SetDate(kMonth);
    mirel->SetMonthView();
    world->program->CheckLive();
    bool reloaded = false;
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A row of the crowded week, months away from the shown one.
        world->admin->Execute("UPDATE citas SET texto = 'text " + std::to_string(++n) +
                              "' WHERE dstart = '" + kWeek.toSql() + "' LIMIT 1");
        state.ResumeTiming();
        reloaded |= world->program->CheckLive();
    }
    if (reloaded) state.SkipWithError("a write elsewhere reloaded the month");
}
BENCHMARK(BM_LiveCheckAfterWriteElsewhere)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (env("QT_QPA_PLATFORM").empty()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Settings s;
    s.cHost = env("MIREL_TEST_DB_HOST");
    s.cPassword = env("MIREL_TEST_DB_PASSWORD");
    const std::string port = env("MIREL_TEST_DB_PORT");
    if (s.cHost.empty() || port.empty()) {
        std::fprintf(stderr,
                     "app_bench: set MIREL_TEST_DB_HOST/PORT/USER/PASSWORD of a test server\n");
        return 0;
    }
    s.nPort = static_cast<unsigned>(std::stoul(port));
    setErrorHandler([](const ErrorRecord& r) {
        std::fprintf(stderr, "%s\n", errorRecordText(r).c_str());
        std::exit(EXIT_FAILURE);
    });

    World w;
    w.admin = TBrovanSrv::New(s.cHost, env("MIREL_TEST_DB_USER"), s.cPassword,
                              static_cast<int>(s.nPort), 0, "brovan_man");
    w.admin->Execute("DELETE FROM citas");
    fill(*w.admin, kMonth, 31, kMonthRows);
    fill(*w.admin, kWeek, 7, kWeekRows);
    w.program = std::make_unique<SampleMirel>(s);
    w.program->Build();
    w.program->Show();
    world = &w;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    w.program.reset();
    w.admin->Execute("DELETE FROM citas");
    return 0;
}
