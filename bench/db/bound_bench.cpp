// Bound parameters on 200,000 rows of the appointments' shape: inserts one statement each
// (bound beside literal), in arrays of 500 rows beside the backup's multi-row INSERTs, and
// a bound SELECT read by name beside a plain Connector/C prepared-statement loop.
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_settings.h"
#include "core/date.h"
#include "db/prepared.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

namespace {

// Every benchmark here works on this many rows. The insert runs check the table count against it,
// and the selects pass it as their LIMIT.
constexpr long kRows = 200000;
// The write table is emptied before each insert run. The read table keeps its rows between runs.
const char* const kWrite = "bench_bound_write";
const char* const kRead = "bench_bound_read";
// `idx` is filled by AUTO_INCREMENT, so the inserts give only the five columns in `kColumns`.
const std::string kShape =
    "(idx INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dstart DATE, start INT, endi INT,"
    " subject VARCHAR(100), texto TEXT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
// The order must match the order of the values in each row built by `makeRows`.
const std::vector<std::string> kColumns = {"dstart", "start", "endi", "subject", "texto"};

// Row i is dated 2012-01-01 plus i % 365 days, starts at (i % 24) * 100 and ends 30 later. For
// example, i=25 gives 2012-01-26, start 100 and endi 130. Subjects carry an apostrophe and texts a
// backslash, so the literal forms have to quote them.
std::vector<ValueArray> makeRows() {
    std::vector<ValueArray> rows;
    rows.reserve(kRows);
    Date first = Date::fromYmd(2012, 1, 1);
    for (long i = 0; i < kRows; ++i)
        rows.push_back({first + static_cast<int>(i % 365), (i % 24) * 100, (i % 24) * 100 + 30,
                        "Subject " + std::to_string(i) + " O'Neil",
                        Value::memo("Some longer text for appointment " + std::to_string(i) +
                                    ", room \\" + std::to_string(i % 17))});
    return rows;
}

// Built on the first call and shared by every insert benchmark. `insertRun` calls it before its
// loop, so the building is never timed.
const std::vector<ValueArray>& rows() {
    static const std::vector<ValueArray> r = makeRows();
    return r;
}

// On null the state is already marked skipped, and the caller only has to return.
std::shared_ptr<TBrovanSrv> server(benchmark::State& state) {
    auto s = settings();
    if (!s) {
        state.SkipWithError("no test database (MIREL_TEST_DB_*)");
        return nullptr;
    }
    auto srv = openServer(*s);
    if (srv->lError) {
        state.SkipWithError("cannot connect");
        return nullptr;
    }
    return srv;
}

// An empty table of the shape before each run; a check of the rows after it. Each run
// writes in one transaction: committing each row would measure the disk's flushes alone.
void fresh(TBrovanSrv& srv) {
    srv.Execute(std::string("CREATE TABLE IF NOT EXISTS ") + kWrite + " " + kShape);
    srv.Execute(std::string("TRUNCATE TABLE ") + kWrite);
}

// `FieldGet` is 1-based, so 1 is the COUNT(*) column.
void expectRows(benchmark::State& state, TBrovanSrv& srv) {
    auto q = srv.Query(std::string("SELECT COUNT(*) FROM ") + kWrite);
    if (q->FieldGet(1).toInt() != kRows) state.SkipWithError("rows missing");
    q->End();
}

// Only the transaction, the writes and the commit are timed; the table reset and the row check are
// paused. `write` returns false at the first failed statement, and the commit is then not
// attempted.
template <class Write>
void insertRun(benchmark::State& state, Write write) {
    auto srv = server(state);
    if (!srv) return;
    const auto& all = rows();
    for (auto _ : state) {
        state.PauseTiming();
        fresh(*srv);
        state.ResumeTiming();
        srv->BeginTransaction();
        if (!write(*srv, all) || !srv->CommitTransaction()) state.SkipWithError("a write failed");
        state.PauseTiming();
        expectRows(state, *srv);
        state.ResumeTiming();
    }
    srv->End();
    // One item is one row, so the rate reads as rows per second.
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertLiteralEach(benchmark::State& state) {
    insertRun(state, [](TBrovanSrv& srv, const std::vector<ValueArray>& all) {
        for (const ValueArray& r : all)
            if (!srv.Insert(kWrite, kColumns, r)) return false;
        return true;
    });
}

void BM_InsertBoundEach(benchmark::State& state) {
    insertRun(state, [](TBrovanSrv& srv, const std::vector<ValueArray>& all) {
        for (const ValueArray& r : all)
            if (!srv.InsertBound(kWrite, kColumns, r)) return false;
        return true;
    });
}

// The backup's form: INSERTs of 500 rows written as literals.
void BM_InsertLiteralMultiRow500(benchmark::State& state) {
    insertRun(state, [](TBrovanSrv& srv, const std::vector<ValueArray>& all) {
        // Steps of 500 over 200,000 rows give 400 statements. The `i < all.size()` bound would
        // shorten a last partial chunk.
        for (size_t from = 0; from < all.size(); from += 500) {
            ValueArray chunk;
            for (size_t i = from; i < from + 500 && i < all.size(); ++i) chunk.emplace_back(all[i]);
            if (!srv.Insert(kWrite, kColumns, chunk)) return false;
        }
        return true;
    });
}

void BM_InsertBoundArray500(benchmark::State& state) {
    insertRun(state, [](TBrovanSrv& srv, const std::vector<ValueArray>& all) {
        // The library splits the rows into arrays of 500 itself and reports one combined result.
        return srv.InsertBatch(kWrite, kColumns, all, 500).ok();
    });
}

// Fills the table only when its count differs from `kRows`. `seq` runs from 1, so the rows follow
// `makeRows`' formulas shifted by one, without the apostrophe and backslash.
bool readyToRead(TBrovanSrv& srv) {
    return ensureRows(srv, kRead, kShape,
                      "(dstart, start, endi, subject, texto) SELECT"
                      " DATE('2012-01-01') + INTERVAL (seq % 365) DAY, (seq % 24) * 100,"
                      " (seq % 24) * 100 + 30, CONCAT('Subject ', seq),"
                      " CONCAT('Some longer text for appointment ', seq, ', room ', seq % 17)"
                      " FROM seq_1_to_",
                      kRows);
}

// Both placeholders are bound: idx > 0 and LIMIT `kRows` select the whole table in key order.
const std::string kSelect = std::string("SELECT idx, dstart, start, endi, subject, texto FROM ") +
                            kRead + " WHERE idx > ? ORDER BY idx LIMIT ?";

void BM_SelectBoundByName(benchmark::State& state) {
    auto srv = server(state);
    if (!srv) return;
    if (!readyToRead(*srv)) {
        state.SkipWithError("cannot fill the table");
        return;
    }
    for (auto _ : state) {
        auto q = srv->Query(kSelect, {0, kRows});
        long long sum = 0;
        size_t bytes = 0;
        // Each field is looked up by column name on every row. `sum` and `bytes` use every value
        // so the reads cannot be dropped.
        while (!q->Eof()) {
            long long idx = q->GetInt("idx");
            Date d = q->GetDate("dstart");
            long long start = q->GetInt("start");
            long long endi = q->GetInt("endi");
            std::string subject = q->GetText("subject");
            std::string texto = q->GetText("texto");
            sum += idx + start + endi + d.day();
            bytes += subject.size() + texto.size();
            q->Skip();
        }
        if (q->RecCount() != kRows) state.SkipWithError("rows missing");
        q->End();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
    }
    srv->End();
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same rows through Connector/C's prepared statements alone: typed buffers, the whole
// result stored, each row converted to the same natural types.
void BM_SelectPlainPrepared(benchmark::State& state) {
    // Needed for the raw connection below. If the settings are missing, `server` has already
    // skipped and the function returns before `s` is read.
    auto s = settings();
    {
        auto srv = server(state);
        if (!srv) return;
        if (!readyToRead(*srv)) {
            state.SkipWithError("cannot fill the table");
            return;
        }
        srv->End();
    }
    // Opens with the same charset, database and final number that `openServer` passes.
    MYSQL* m = mysql_init(nullptr);
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_real_connect(m, s->host.c_str(), s->user.c_str(), s->password.c_str(), "brovan_man",
                       static_cast<unsigned>(s->port), nullptr, 131072);
    MYSQL_STMT* st = mysql_stmt_init(m);
    if (mysql_stmt_prepare(st, kSelect.data(), kSelect.size()) != 0) {
        state.SkipWithError(mysql_stmt_error(st));
        return;
    }
    // Bound by address, so the values are read again at each execute.
    long long params[2] = {0, kRows};
    MYSQL_BIND in[2] = {};
    for (int i = 0; i < 2; ++i) {
        in[i].buffer_type = MYSQL_TYPE_LONGLONG;
        in[i].buffer = &params[i];
    }
    mysql_stmt_bind_param(st, in);
    // Each iteration executes, stores the whole result on the client, and binds its output buffers
    // anew.
    for (auto _ : state) {
        mysql_stmt_execute(st);
        mysql_stmt_store_result(st);
        long long idx = 0, start = 0, endi = 0;
        MYSQL_TIME day{};
        std::vector<char> subject(256), texto(1024);
        // The fetch writes each column's actual length and NULL flag here, and the strings are cut
        // to `len`.
        unsigned long len[6] = {};
        my_bool nul[6] = {};
        MYSQL_BIND out[6] = {};
        void* buffers[6] = {&idx, &day, &start, &endi, subject.data(), texto.data()};
        enum_field_types types[6] = {MYSQL_TYPE_LONGLONG, MYSQL_TYPE_DATE,   MYSQL_TYPE_LONGLONG,
                                     MYSQL_TYPE_LONGLONG, MYSQL_TYPE_STRING, MYSQL_TYPE_STRING};
        for (int i = 0; i < 6; ++i) {
            out[i].buffer_type = types[i];
            out[i].buffer = buffers[i];
            out[i].length = &len[i];
            out[i].is_null = &nul[i];
        }
        out[4].buffer_length = static_cast<unsigned long>(subject.size());
        out[5].buffer_length = static_cast<unsigned long>(texto.size());
        mysql_stmt_bind_result(st, out);
        long long sum = 0, count = 0;
        size_t bytes = 0;
        while (mysql_stmt_fetch(st) == 0) {
            // A NULL date or text becomes an empty `Date` or string, as the library's getters are
            // compared with it.
            Date d =
                nul[1] ? Date() : Date::fromYmd(static_cast<int>(day.year), day.month, day.day);
            std::string sub = nul[4] ? std::string() : std::string(subject.data(), len[4]);
            std::string tex = nul[5] ? std::string() : std::string(texto.data(), len[5]);
            sum += idx + start + endi + d.day();
            bytes += sub.size() + tex.size();
            ++count;
        }
        // Releases the stored rows before the next execute.
        mysql_stmt_free_result(st);
        if (count != kRows) state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
    }
    mysql_stmt_close(st);
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * kRows);
}

}  // namespace

// Iteration counts are fixed: one pass for the row-by-row inserts, three for the batched forms and
// five for the reads. Real time counts the time spent waiting on the server.
BENCHMARK(BM_InsertLiteralEach)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_InsertBoundEach)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_InsertLiteralMultiRow500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_InsertBoundArray500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SelectPlainPrepared)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_SelectBoundByName)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Supplies `main`, which runs every benchmark registered above.
BENCHMARK_MAIN();
