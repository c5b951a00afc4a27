#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench_settings.h"
#include "db/export/exports.h"
#include "db/query.h"
#include "db/server.h"
#include "db/switches.h"

using namespace brovan;
namespace fs = std::filesystem;

// 200,000 rows of the appointment table's shape to each form of export; the text form
// beside the command-line client's batch output of the same SELECT, the spreadsheet beside
// a plain loop over the spreadsheet library writing the same cells.

namespace {

constexpr long kRows = 200000;
const char* const kTable = "bench_export";
const std::string kSelect =
    std::string("SELECT idx, dstart, start, endi, subject, texto FROM ") + kTable + " ORDER BY idx";

struct Fixture {
    std::shared_ptr<TBrovanSrv> srv;
    Settings s;
    fs::path dir;

    ~Fixture() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static Fixture* get() {
        static std::unique_ptr<Fixture> f = [] {
            auto s = settings();
            if (!s) return std::unique_ptr<Fixture>();
            auto f = std::make_unique<Fixture>();
            f->s = *s;
            f->srv = openServer(*s);
            if (f->srv->lError ||
                !ensureRows(*f->srv, kTable,
                            "(idx INT NOT NULL PRIMARY KEY, dstart DATE, start INT, endi INT,"
                            " subject VARCHAR(100), texto TEXT) DEFAULT CHARSET=utf8mb4",
                            "SELECT seq, '2012-09-06' + INTERVAL seq % 365 DAY,"
                            " 800 + seq % 10 * 100, 830 + seq % 10 * 100,"
                            " CONCAT('Appointment ', seq, ' with \"Ann\"; room 2'),"
                            " CONCAT('Notes for ', seq, ': bring the <b>files</b> & the"
                            " keys') FROM seq_1_to_",
                            kRows))
                return std::unique_ptr<Fixture>();
            f->dir =
                fs::temp_directory_path() / ("brovan_export_bench_" + std::to_string(getpid()));
            fs::create_directories(f->dir);
            return f;
        }();
        return f.get();
    }
};

// Resident memory now, in bytes.
long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

#define NEED_FIXTURE(f)                                            \
    Fixture* f = Fixture::get();                                   \
    if (!f) {                                                      \
        state.SkipWithError("no test database (MIREL_TEST_DB_*)"); \
        return;                                                    \
    }

// The query's rows (state.range(1) of them) to the form state.range(0). The time includes
// running the SELECT and storing its rows; the memory counter is the most the process grew
// while the file was written, over what it held with the rows stored.
void BM_Export(benchmark::State& state) {
    NEED_FIXTURE(f);
    const int type = static_cast<int>(state.range(0));
    const long rows = static_cast<long>(state.range(1));
    B_SETPADRIGHT(false);  // texts as stored, as the client writes them
    const std::string file = (f->dir / ("out." + std::to_string(type))).string();
    long extra = 0;
    for (auto _ : state) {
        auto q = f->srv->Query(kSelect + " LIMIT " + std::to_string(rows));
        const long base = residentBytes();
        auto exp = q->Export(type, type == 4 ? file + ".html" : file);
        if (type == 1) {
            (*exp)["cFieldDelimiter"] = "\t";
            (*exp)["cRowDelimiter"] = "\n";
        }
        exp->bOnRow = [&](TBrovanExport&, long long n, const std::string&) {
            if (n % 4096 == 0) extra = std::max(extra, residentBytes() - base);
        };
        if (!exp->Start()) state.SkipWithError("export failed");
        extra = std::max(extra, residentBytes() - base);
        q->End();
    }
    B_SETPADRIGHT(true);
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["extra_MB"] = static_cast<double>(extra) / (1 << 20);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(type == 4   ? file + ".html"
                                                                  : type == 3 ? file + ".dbf"
                                                                              : file)) /
                                (1 << 20);
    // A DBF's long texts in its memo file, in blocks of 512 bytes.
    std::error_code ec;
    if (type == 3)
        state.counters["memo_MB"] =
            fs::exists(file + ".dbt", ec)
                ? static_cast<double>(fs::file_size(file + ".dbt")) / (1 << 20)
                : 0.0;
}

// The floor of the spreadsheet form: the same SELECT stored, and its cells written straight
// from the stored row by the spreadsheet library in constant-memory mode (numbers, the
// date with a date format, texts), with no settings, formats per column or checks.
void BM_PlainXlsx(benchmark::State& state) {
    NEED_FIXTURE(f);
    const long rows = static_cast<long>(state.range(0));
    const std::string file = (f->dir / "plain.xlsx").string();
    std::string dir = f->dir.string();
    long extra = 0;
    for (auto _ : state) {
        auto q = f->srv->Query(kSelect + " LIMIT " + std::to_string(rows));
        const long base = residentBytes();
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        options.tmpdir = dir.data();
        lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "mm/dd/yyyy");
        const char* names[] = {"idx", "dstart", "start", "endi", "subject", "texto"};
        for (lxw_col_t c = 0; c < 6; ++c) worksheet_write_string(ws, 0, c, names[c], nullptr);
        lxw_row_t r = 1;
        std::string text;
        for (; !q->Eof(); q->Skip(), ++r) {
            for (int c = 1; c <= 6; ++c) {
                std::string_view raw = q->FieldRaw(c);
                if (c == 2) {
                    lxw_datetime dt{std::atoi(raw.data()),
                                    std::atoi(raw.data() + 5),
                                    std::atoi(raw.data() + 8),
                                    0,
                                    0,
                                    0.0};
                    worksheet_write_datetime(ws, r, 1, &dt, date);
                } else if (c <= 4) {
                    double d = 0;
                    std::from_chars(raw.data(), raw.data() + raw.size(), d);
                    worksheet_write_number(ws, r, static_cast<lxw_col_t>(c - 1), d, nullptr);
                } else {
                    text.assign(raw);
                    worksheet_write_string(ws, r, static_cast<lxw_col_t>(c - 1), text.c_str(),
                                           nullptr);
                }
            }
            if (r % 4096 == 0) extra = std::max(extra, residentBytes() - base);
        }
        if (workbook_close(wb) != LXW_NO_ERROR) state.SkipWithError("plain loop failed");
        extra = std::max(extra, residentBytes() - base);
        q->End();
    }
    state.SetItemsProcessed(state.iterations() * rows);
    state.counters["extra_MB"] = static_cast<double>(extra) / (1 << 20);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1 << 20);
}

// What every form above spends before writing: the SELECT run and its rows stored.
void BM_QueryOnly(benchmark::State& state) {
    NEED_FIXTURE(f);
    for (auto _ : state) {
        auto q = f->srv->Query(kSelect);
        benchmark::DoNotOptimize(q->RecCount());
        q->End();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same SELECT written by the command-line client in batch mode, row by row.
void BM_ClientBatchText(benchmark::State& state) {
    NEED_FIXTURE(f);
    const std::string file = (f->dir / "client.txt").string();
    setenv("MYSQL_PWD", f->s.password.c_str(), 1);
    const std::string cmd =
        "mariadb -B --quick --default-character-set=utf8mb4 --protocol=TCP"
        " --host=" +
        f->s.host + " --port=" + std::to_string(f->s.port) + " --user=" + f->s.user +
        " brovan_man -e \"" + kSelect + "\" > '" + file + "'";
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("the client failed");
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1 << 20);
}

}  // namespace

// Forms: 1 text, 2 spreadsheet, 3 DBF, 4 page, 5 document, 6 SQL.
BENCHMARK(BM_QueryOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ClientBatchText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Export)
    ->ArgsProduct({{1, 3, 4, 6}, {kRows}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_PlainXlsx)->Arg(kRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
// Spreadsheet and document at two sizes: memory stays flat in the row count.
BENCHMARK(BM_Export)
    ->ArgsProduct({{2, 5}, {kRows / 4, kRows}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

BENCHMARK_MAIN();
