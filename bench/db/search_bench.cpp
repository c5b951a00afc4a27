#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_settings.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

// Searches of a stored result of 1,000,000 rows sorted on its key, and paging through the
// same rows 100 at a time.

namespace {

constexpr long kRows = 1000000;
const char* const kTable = "bench_search";

std::string code(long n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "K%07ld", n);
    return buf;
}

// The server and the stored result every search benchmark shares, made once: the table
// (kept for later runs) from the sequence engine, and the whole of it in key order.
struct Fixture {
    std::shared_ptr<TBrovanSrv> srv;
    std::shared_ptr<TBrovanQry> all;
    Settings s;

    static Fixture* get() {
        static std::unique_ptr<Fixture> f = [] {
            auto s = settings();
            if (!s) return std::unique_ptr<Fixture>();
            auto f = std::make_unique<Fixture>();
            f->s = *s;
            f->srv = openServer(*s);
            if (f->srv->lError ||
                !ensureRows(*f->srv, kTable,
                            "(idx INT NOT NULL PRIMARY KEY, code CHAR(8) NOT NULL,"
                            " subject VARCHAR(60)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4",
                            "SELECT seq, CONCAT('K', LPAD(seq, 7, '0')),"
                            " CONCAT('Appointment number ', seq) FROM seq_1_to_",
                            kRows))
                return std::unique_ptr<Fixture>();
            f->all = f->srv->Query(std::string("SELECT * FROM ") + kTable + " ORDER BY idx");
            if (f->all->RecCount() != kRows) return std::unique_ptr<Fixture>();
            return f;
        }();
        return f.get();
    }
};

std::vector<long> randomKeys() {
    std::mt19937 rng(7);
    std::uniform_int_distribution<long> pick(1, kRows);
    std::vector<long> keys(4096);
    for (long& k : keys) k = pick(rng);
    return keys;
}

#define NEED_FIXTURE(f)                                            \
    Fixture* f = Fixture::get();                                   \
    if (!f) {                                                      \
        state.SkipWithError("no test database (MIREL_TEST_DB_*)"); \
        return;                                                    \
    }

void BM_Seek(benchmark::State& state) {
    NEED_FIXTURE(f);
    auto keys = randomKeys();
    const bool refresh = state.range(0) != 0;
    size_t i = 0;
    for (auto _ : state) {
        long k = keys[i++ % keys.size()];
        if (f->all->Seek(k, "idx", {}, {}, false, refresh) != k) state.SkipWithError("not found");
    }
}

void BM_Locate(benchmark::State& state) {
    NEED_FIXTURE(f);
    auto keys = randomKeys();
    std::vector<ValueArray> codes;
    for (long k : keys) codes.push_back({Value(code(k))});
    const bool refresh = state.range(0) != 0;
    size_t i = 0;
    for (auto _ : state) {
        size_t n = i++ % keys.size();
        if (f->all->Locate(codes[n], {"code"}, {}, {}, refresh) != keys[n])
            state.SkipWithError("not found");
    }
}

// Linear: the row sought is state.range(0) rows in.
void BM_Find(benchmark::State& state) {
    NEED_FIXTURE(f);
    const long at = state.range(0);
    const ValueArray wanted{Value(code(at))};
    for (auto _ : state)
        if (f->all->Find(wanted, {"code"}, {}, {}, false) != at) state.SkipWithError("not found");
    state.SetItemsProcessed(state.iterations() * at);
}

// The same walk as a plain client library loop over a stored result of the same rows.
void BM_PlainFetchLoop(benchmark::State& state) {
    NEED_FIXTURE(f);
    MYSQL* m = mysql_init(nullptr);
    if (!mysql_real_connect(m, f->s.host.c_str(), f->s.user.c_str(), f->s.password.c_str(),
                            "brovan_man", static_cast<unsigned>(f->s.port), nullptr, 0)) {
        state.SkipWithError(mysql_error(m));
        mysql_close(m);
        return;
    }
    std::string sql = std::string("SELECT * FROM ") + kTable + " ORDER BY idx";
    mysql_real_query(m, sql.data(), sql.size());
    MYSQL_RES* res = mysql_store_result(m);
    const long at = state.range(0);
    const std::string wanted = code(at);
    for (auto _ : state) {
        mysql_data_seek(res, 0);
        long n = 0, found = 0;
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            ++n;
            unsigned long* len = mysql_fetch_lengths(res);
            if (row[1] && len[1] >= wanted.size() &&
                std::memcmp(row[1], wanted.data(), wanted.size()) == 0) {
                found = n;
                break;
            }
        }
        if (found != at) state.SkipWithError("not found");
    }
    state.SetItemsProcessed(state.iterations() * at);
    mysql_free_result(res);
    mysql_close(m);
}

// One NextPage of 100 rows, counted again as each page is, at the start of the rows
// (range 0) or at their end (range 1), ordered by the key.
void BM_NextPage(benchmark::State& state) {
    NEED_FIXTURE(f);
    const bool atEnd = state.range(0) != 0;
    const bool byKey = state.range(1) != 0;
    auto q = f->srv->Query(std::string("SELECT * FROM ") + kTable + " ORDER BY " +
                           (byKey ? "idx" : "idx, code") + " LIMIT 0");
    q->SetLimit("", false);
    q->SetPages(100);
    const long long first = atEnd ? q->nMaxPages - 200 : 1;
    auto restart = [&] {
        q->GoToPage(first);
        if (q->nCurrentPage == 1) q->Refresh();
    };
    restart();
    for (auto _ : state) {
        if (q->nCurrentPage >= first + 150) {
            state.PauseTiming();
            restart();
            state.ResumeTiming();
        }
        q->NextPage();
    }
    if (q->RecCount() != 100) state.SkipWithError("short page");
    q->End();
}

// The page's statement alone: by offset as the clauses give it, or by key as NextPage sends
// it when the rows are ordered by their key.
void BM_PageStatement(benchmark::State& state) {
    NEED_FIXTURE(f);
    const std::string offset = std::to_string(state.range(0));
    const std::string sql = std::string("SELECT * FROM ") + kTable +
                            (state.range(1) ? " WHERE `idx` > " + offset + " ORDER BY idx LIMIT 100"
                                            : " ORDER BY idx LIMIT " + offset + ",100");
    for (auto _ : state) {
        auto q = f->srv->Query(sql);
        if (q->RecCount() != 100) state.SkipWithError("short page");
        q->End();
    }
}

// What each page pays for its count.
void BM_CountRows(benchmark::State& state) {
    NEED_FIXTURE(f);
    auto q = f->srv->Query(std::string("SELECT * FROM ") + kTable + " ORDER BY idx LIMIT 1");
    for (auto _ : state) benchmark::DoNotOptimize(f->srv->GetRowsFromQry(q));
    q->End();
}

}  // namespace

BENCHMARK(BM_Seek)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Locate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Find)->Arg(1000)->Arg(999000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFetchLoop)->Arg(1000)->Arg(999000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NextPage)
    ->ArgsProduct({{0, 1}, {1}})
    ->ArgNames({"end", "bykey"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageStatement)
    ->ArgsProduct({{100, 999800}, {0, 1}})
    ->ArgNames({"offset", "bykey"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountRows)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
