/*
 * Benchmarks reading every row of a prepared 800,000-row test table in three ways: through the
 * program's query library, through the bare client library and through Qt SQL, so their costs per
 * row can be compared. Each benchmark first calls ready(), which builds or checks the table once
 * per process. It then runs a query whose LIMIT is the benchmark argument. The Stored variants run
 * the query once and time only repeated walks over the held result, rewinding it before each pass.
 * BM_LibraryRandomGoTo times single jumps into a held result.
 */
#include <benchmark/benchmark.h>
#include <mysql.h>

#include <QCoreApplication>
#include <QDate>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "bench_settings.h"
#include "core/date.h"
#include "db/error.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

// Each walk reads every field of every row of a six-column table and converts it to its
// natural type (numbers, a date, texts), as the program does with the rows of citas.

namespace {

// Rows the table must hold. No argument given in sizes() or to BM_LibraryRandomGoTo exceeds it, so
// LIMIT n always returns exactly n rows and SetItemsProcessed counts real rows.
constexpr long kMaxRows = 800000;
const char* const kTable = "bench_walk";

// For n = 50000 this gives "SELECT idx, dstart, start, endi, subject, texto FROM bench_walk ORDER
// BY idx LIMIT 50000". ORDER BY idx makes every variant read the same rows in the same order.
std::string selectRows(long n) {
    return std::string("SELECT idx, dstart, start, endi, subject, texto FROM ") + kTable +
           " ORDER BY idx LIMIT " + std::to_string(n);
}

// Makes the table once (it stays for later runs).
bool prepareTable(const Settings& s) {
    MYSQL* m = mysql_init(nullptr);
    bool ok = mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(),
                                 "brovan_man", static_cast<unsigned>(s.port), nullptr, 0);
    // Once ok is false, every later run() returns false without sending anything. The chain of
    // statements below therefore stops at the first failure, and the error printed is that step's.
    auto run = [&](const std::string& sql) {
        return ok && mysql_real_query(m, sql.data(), sql.size()) == 0;
    };
    ok = run(std::string("CREATE TABLE IF NOT EXISTS ") + kTable +
             " (idx INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dstart DATE, start INT, endi INT,"
             " subject VARCHAR(100), texto TEXT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4");
    // An existing table is kept only if it holds exactly kMaxRows rows. Any other count, such as
    // one left by a run with a different kMaxRows, empties and refills it.
    long have = 0;
    if (ok && run(std::string("SELECT COUNT(*) FROM ") + kTable)) {
        MYSQL_RES* r = mysql_store_result(m);
        if (MYSQL_ROW row = mysql_fetch_row(r)) have = std::atol(row[0]);
        mysql_free_result(r);
    }
    if (ok && have != kMaxRows) {
        // Each number seq from the server's seq_1_to_ table becomes one row. For seq = 25: start =
        // (25 % 24) * 100 = 100, endi = 130, subject "Subject 25", and dstart 25 days after the
        // base date; the dates cycle over 365 days.
        ok = run(std::string("TRUNCATE TABLE ") + kTable) &&
             run(std::string("INSERT INTO ") + kTable +
                 " (dstart, start, endi, subject, texto) SELECT"
                 " DATE('2012-01-01') + INTERVAL (seq % 365) DAY, (seq % 24) * 100,"
                 " (seq % 24) * 100 + 30, CONCAT('Subject ', seq),"
                 " CONCAT('Some longer text for appointment ', seq, ', room ', seq % 17)"
                 " FROM seq_1_to_" +
                 std::to_string(kMaxRows));
    }
    if (!ok) std::fprintf(stderr, "cannot prepare %s: %s\n", kTable, mysql_error(m));
    mysql_close(m);
    return ok;
}

bool ready() {
    // A function-local static is initialized once. The table is therefore prepared at most once
    // per process, and every later benchmark reuses the result, success or failure, without
    // retrying.
    static const bool ok = [] {
        auto s = settings();
        return s && prepareTable(*s);
    }();
    return ok;
}

// The library's connection to the prepared table; none, and the benchmark skipped, without
// a test database.
std::shared_ptr<TBrovanSrv> libraryServer(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no test database (MIREL_TEST_DB_*)");
        return nullptr;
    }
    // ready() returned true only when settings() gave a value, so the dereference has a value to
    // read.
    auto s = *settings();
    return openServer(s);
}

// Parses the decimal text of a numeric field. A null pointer (an SQL NULL) gives 0, and from_chars
// leaves v at 0 when the text does not start with a number.
long long toInt(const char* p, unsigned long n) {
    long long v = 0;
    if (p) std::from_chars(p, p + n, v);
    return v;
}

void BM_LibraryWalk(benchmark::State& state) {
    auto srv = libraryServer(state);
    if (!srv) return;
    const std::string sql = selectRows(state.range(0));
    // The query runs anew on each pass, so the time covers the transfer from the server as well as
    // the conversions.
    for (auto _ : state) {
        auto q = srv->Query(sql);
        auto& r = *q;
        long long sum = 0;
        size_t bytes = 0;
        while (!q->Eof()) {
            // Each field is read by name and converted by assignment to its target type. The sums
            // use every value, so no conversion can be dropped.
            long long idx = r["idx"];
            Date d = r["dstart"];
            long long start = r["start"];
            long long endi = r["endi"];
            std::string subject = r["subject"];
            std::string texto = r["texto"];
            sum += idx + start + endi + d.day();
            bytes += subject.size() + texto.size();
            q->Skip();
        }
        q->End();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(bytes);
    }
    srv->End();
    // Items are rows, so the rate reported is rows per second: iterations times the LIMIT.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The same walk through the plain by-name read: FieldGet gives each field's typed value.
void fieldGetWalk(TBrovanQry& q) {
    long long sum = 0;
    size_t bytes = 0;
    while (!q.Eof()) {
        // FieldGet returns a Value, and number(), date() and text() take the typed part out of it.
        // BM_LibraryWalk instead converts each field directly.
        Value idx = q.FieldGet("idx");
        Value d = q.FieldGet("dstart");
        Value start = q.FieldGet("start");
        Value endi = q.FieldGet("endi");
        Value subject = q.FieldGet("subject");
        Value texto = q.FieldGet("texto");
        sum +=
            idx.number().toInt() + start.number().toInt() + endi.number().toInt() + d.date().day();
        bytes += subject.text().size() + texto.text().size();
        q.Skip();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(bytes);
}

void BM_LibraryFieldGetWalk(benchmark::State& state) {
    auto srv = libraryServer(state);
    if (!srv) return;
    const std::string sql = selectRows(state.range(0));
    for (auto _ : state) {
        auto q = srv->Query(sql);
        fieldGetWalk(*q);
        q->End();
    }
    srv->End();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LibraryFieldGetWalkStored(benchmark::State& state) {
    auto srv = libraryServer(state);
    if (!srv) return;
    // The query runs once before the loop, so only the walk is timed. GoTop rewinds the held
    // result to its first row on each pass.
    auto q = srv->Query(selectRows(state.range(0)));
    for (auto _ : state) {
        q->GoTop();
        fieldGetWalk(*q);
    }
    q->End();
    srv->End();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Fetches every row and converts its six fields as the library would.
[[gnu::noinline]] void plainWalk(MYSQL_RES* res) {
    long long sum = 0;
    size_t bytes = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        // Fields are read with their lengths, not as zero-terminated text. A null field pointer
        // marks SQL NULL and gives 0, a default Date or an empty string; a date fromSql cannot
        // parse also gives a default Date.
        unsigned long* len = mysql_fetch_lengths(res);
        long long idx = toInt(row[0], len[0]);
        Date d = row[1] ? Date::fromSql(std::string_view(row[1], len[1])).value_or(Date()) : Date();
        long long start = toInt(row[2], len[2]);
        long long endi = toInt(row[3], len[3]);
        std::string subject = row[4] ? std::string(row[4], len[4]) : std::string();
        std::string texto = row[5] ? std::string(row[5], len[5]) : std::string();
        sum += idx + start + endi + d.day();
        bytes += subject.size() + texto.size();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(bytes);
}

// A bare client connection, as a program without our library would open it.
MYSQL* plainConnect() {
    const auto s = *settings();
    MYSQL* m = mysql_init(nullptr);
    // The table was created as utf8mb4, so the connection asks for the same character set.
    mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    mysql_real_connect(m, s.host.c_str(), s.user.c_str(), s.password.c_str(), "brovan_man",
                       static_cast<unsigned>(s.port), nullptr, 131072);
    return m;
}

void BM_PlainConnectorLoop(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no test database (MIREL_TEST_DB_*)");
        return;
    }
    MYSQL* m = plainConnect();
    const std::string sql = selectRows(state.range(0));
    for (auto _ : state) {
        mysql_real_query(m, sql.data(), sql.size());
        MYSQL_RES* res = mysql_store_result(m);
        plainWalk(res);
        mysql_free_result(res);
    }
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QtSqlWalk(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no test database (MIREL_TEST_DB_*)");
        return;
    }
    auto s = *settings();
    {
        // The connection lives in this inner scope so that db and its copies are destroyed before
        // removeDatabase removes the named connection.
        QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", "bench");
        db.setHostName(QString::fromStdString(s.host));
        db.setPort(s.port);
        db.setUserName(QString::fromStdString(s.user));
        db.setPassword(QString::fromStdString(s.password));
        db.setDatabaseName("brovan_man");
        if (!db.open()) {
            state.SkipWithError("the Qt MySQL driver cannot connect");
            return;
        }
        const QString sql = QString::fromStdString(selectRows(state.range(0)));
        for (auto _ : state) {
            QSqlQuery q(db);
            q.exec(sql);
            long long sum = 0;
            size_t bytes = 0;
            while (q.next()) {
                long long idx = q.value("idx").toLongLong();
                QDate d = q.value("dstart").toDate();
                long long start = q.value("start").toLongLong();
                long long endi = q.value("endi").toLongLong();
                QString subject = q.value("subject").toString();
                QString texto = q.value("texto").toString();
                sum += idx + start + endi + d.day();
                // QString::size counts UTF-16 units. For these ASCII texts that equals the byte
                // count of the other walks.
                bytes += subject.size() + texto.size();
            }
            benchmark::DoNotOptimize(sum);
            benchmark::DoNotOptimize(bytes);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("bench");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The walk of BM_LibraryWalk from the first row; kept out of line, as plainWalk is, so that a
// profiler can count the two walks alone (valgrind --toggle-collect).
[[gnu::noinline]] void libraryWalk(TBrovanQry& q) {
    long long sum = 0;
    size_t bytes = 0;
    // Starting with GoTop makes every call begin at the first row, so BM_LibraryWalkStored can
    // walk the same held result again and again.
    for (q.GoTop(); !q.Eof(); q.Skip()) {
        long long idx = q["idx"];
        Date d = q["dstart"];
        long long start = q["start"];
        long long endi = q["endi"];
        std::string subject = q["subject"];
        std::string texto = q["texto"];
        sum += idx + start + endi + d.day();
        bytes += subject.size() + texto.size();
    }
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(bytes);
}

// The walks alone, over a result stored once: the client-side cost per row without the
// transfer from the server, which dominates (and varies on a shared machine) above.
void BM_LibraryWalkStored(benchmark::State& state) {
    auto srv = libraryServer(state);
    if (!srv) return;
    auto q = srv->Query(selectRows(state.range(0)));
    for (auto _ : state) libraryWalk(*q);
    q->End();
    srv->End();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PlainLoopStored(benchmark::State& state) {
    if (!ready()) {
        state.SkipWithError("no test database (MIREL_TEST_DB_*)");
        return;
    }
    MYSQL* m = plainConnect();
    const std::string sql = selectRows(state.range(0));
    // The query runs and is stored once, and mysql_data_seek(res, 0) rewinds it before each walk.
    mysql_real_query(m, sql.data(), sql.size());
    MYSQL_RES* res = mysql_store_result(m);
    for (auto _ : state) {
        mysql_data_seek(res, 0);
        plainWalk(res);
    }
    mysql_free_result(res);
    mysql_close(m);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Jumps to rows spread over the whole result: the cost of one jump does not grow with the
// row count (a plain seek of the client library walks the row list from the start).
void BM_LibraryRandomGoTo(benchmark::State& state) {
    auto srv = libraryServer(state);
    if (!srv) return;
    const long n = state.range(0);
    auto q = srv->Query(selectRows(n));
    // x starts from a fixed value, so the xorshift steps below give the same jump sequence on
    // every run.
    unsigned long long x = 88172645463325252ull;
    long long sum = 0;
    for (auto _ : state) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        // x % n lies in 0..n-1, and +1 shifts it to 1..n. With n = 50000, x % n = 0 goes to row 1
        // and x % n = 49999 goes to row 50000.
        q->GoTo(static_cast<long long>(x % static_cast<unsigned long long>(n)) + 1);
        // Reading idx makes each jump land on a row that is actually read. No items are set, so
        // the time shown is per jump.
        sum += (*q)["idx"].toInt();
    }
    benchmark::DoNotOptimize(sum);
    q->End();
    srv->End();
}

void sizes(benchmark::internal::Benchmark* b) {
    // UseRealTime reports wall time, so waiting on the server counts and not only this thread's
    // CPU time. Results are in milliseconds.
    b->Arg(50000)->Arg(200000)->Arg(800000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(BM_PlainConnectorLoop)->Apply(sizes);
BENCHMARK(BM_LibraryWalk)->Apply(sizes);
BENCHMARK(BM_LibraryFieldGetWalk)->Apply(sizes);
BENCHMARK(BM_QtSqlWalk)->Apply(sizes);
BENCHMARK(BM_PlainLoopStored)->Apply(sizes);
BENCHMARK(BM_LibraryWalkStored)->Apply(sizes);
BENCHMARK(BM_LibraryFieldGetWalkStored)->Apply(sizes);
BENCHMARK(BM_LibraryRandomGoTo)->Arg(50000)->Arg(200000)->Arg(800000);

int main(int argc, char** argv) {
    // Qt SQL, used by BM_QtSqlWalk, needs a QCoreApplication to exist before a database is added.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
