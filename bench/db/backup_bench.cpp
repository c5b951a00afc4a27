// Backup and Restore of a table of citas's shape, against the server's own dump tool, its
// client replaying that dump, and the server's bulk load (LOAD DATA) of the same rows. Needs a
// server (MIREL_TEST_DB_*); not part of ctest.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_settings.h"
#include "db/backup.h"
#include "db/error.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;
namespace fs = std::filesystem;

namespace {

// Each row count gets its own table, e.g. 200000 gives bench_backup_200000, so both sizes stay
// side by side.
std::string tableOf(long rows) {
    return "bench_backup_" + std::to_string(rows);
}

fs::path scratch() {
    // The process id keeps concurrent runs apart. create_directories does nothing when the
    // directory exists, so every call returns the same path.
    fs::path p = fs::temp_directory_path() / ("brovan_backup_bench_" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
}

std::shared_ptr<TBrovanSrv> server() {
    // Opened on the first call and shared by all benchmarks. Callers check settings() first,
    // because it is dereferenced here.
    static std::shared_ptr<TBrovanSrv> srv = openServer(*settings());
    return srv;
}

// Makes the table once (it stays for later runs).
bool prepare(long rows) {
    // Days cycle over 365 from 2012-01-01 and start times over 24 hours. The text holds doubled
    // quotes and a newline, so every dump and load must escape them. The selection stops at
    // seq_1_to_ before the row count passed beside it.
    return ensureRows(*server(), tableOf(rows),
                      "(idx INT NOT NULL AUTO_INCREMENT PRIMARY KEY, dstart DATE, start INT,"
                      " endi INT, subject VARCHAR(100), texto TEXT, KEY by_day (dstart, start))"
                      " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci",
                      "(dstart, start, endi, subject, texto) SELECT"
                      " DATE('2012-01-01') + INTERVAL (seq % 365) DAY, (seq % 24) * 100,"
                      " (seq % 24) * 100 + 30, CONCAT('Subject ', seq),"
                      " CONCAT('Some longer text for appointment ', seq, ', O''Brien''s room ',"
                      " seq % 17, CHAR(10), 'second line') FROM seq_1_to_",
                      rows);
}

// Runs a shell command with the password in the environment, never on its command line.
int shell(const std::string& command) {
    auto s = settings();
    ::setenv("MYSQL_PWD", s->password.c_str(), 1);
    // Blocks until the shell ends and returns its wait status; callers treat anything but 0 as
    // failure.
    int rc = std::system(command.c_str());
    ::unsetenv("MYSQL_PWD");
    return rc;
}

std::string clientArgs() {
    auto s = settings();
    // Spaces on both sides let it sit between the program name and its options, e.g. "mariadb -h H
    // -P 3306 -u U brovan_man".
    return " -h " + s->host + " -P " + std::to_string(s->port) + " -u " + s->user + " ";
}

long maxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is a peak and only grows, so a difference measures how far the peak rose.
    return u.ru_maxrss;
}

void BM_Backup(benchmark::State& state) {
    long rows = state.range(0);
    // SkipWithError followed by return skips the timed loop entirely.
    if (!settings() || !prepare(rows)) return state.SkipWithError("no test server");
    fs::path file = scratch() / "backup.sql";
    long before = maxRssKb();
    for (auto _ : state) {
        if (server()->Backup({tableOf(rows)}, file, true, true))
            return state.SkipWithError("backup failed");
    }
    // An iteration-invariant rate multiplies by the iterations and divides by the time, e.g.
    // 200000 rows × 3 runs in 6 s gives 100000 rows/s.
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    state.counters["maxrss_growth_kB"] = static_cast<double>(maxRssKb() - before);
    // This is the size of the last file written, in decimal megabytes.
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void BM_DumpTool(benchmark::State& state) {
    long rows = state.range(0);
    if (!settings() || !prepare(rows)) return state.SkipWithError("no test server");
    fs::path file = scratch() / "dump.sql";
    for (auto _ : state) {
        // --single-transaction reads one consistent snapshot without locking the table, and
        // --quick streams rows instead of holding them in memory.
        if (shell("mariadb-dump" + clientArgs() + "--single-transaction --quick brovan_man " +
                  tableOf(rows) + " > " + file.string()) != 0)
            return state.SkipWithError("dump failed");
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
}

void BM_Restore(benchmark::State& state) {
    long rows = state.range(0);
    if (!settings() || !prepare(rows)) return state.SkipWithError("no test server");
    fs::path file = scratch() / ("restore_" + std::to_string(rows) + ".sql");
    // The dump is made once, outside the timed loop, so only Restore is measured, each run from
    // the same file.
    if (server()->Backup({tableOf(rows)}, file, true, true))
        return state.SkipWithError("backup failed");
    for (auto _ : state) {
        if (!server()->Restore(file)) return state.SkipWithError("restore failed");
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ClientReplay(benchmark::State& state) {
    long rows = state.range(0);
    if (!settings() || !prepare(rows)) return state.SkipWithError("no test server");
    fs::path file = scratch() / ("replay_" + std::to_string(rows) + ".sql");
    // The dump happens before timing, so only the client's replay of it is measured.
    if (shell("mariadb-dump" + clientArgs() + "--single-transaction --quick brovan_man " +
              tableOf(rows) + " > " + file.string()) != 0)
        return state.SkipWithError("dump failed");
    for (auto _ : state) {
        if (shell("mariadb" + clientArgs() + "brovan_man < " + file.string()) != 0)
            return state.SkipWithError("replay failed");
    }
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// The server's bulk load of the same rows, read by the client from a tab-separated file
// (the client's batch output, escaped as LOAD DATA reads it) into an emptied copy of the
// table: the floor a restore of statements can approach.
void BM_LoadData(benchmark::State& state) {
    long rows = state.range(0);
    if (!settings() || !prepare(rows)) return state.SkipWithError("no test server");
    fs::path file = scratch() / ("load_" + std::to_string(rows) + ".tsv");
    const std::string copy = tableOf(rows) + "_load";
    // -B -N writes tab-separated rows without a header, escaped in the format LOAD DATA reads by
    // default.
    if (shell("mariadb" + clientArgs() + "-B -N brovan_man -e 'SELECT * FROM " + tableOf(rows) +
              "' > " + file.string()) != 0 ||
        !server()->Execute("DROP TABLE IF EXISTS " + copy) ||
        !server()->Execute("CREATE TABLE " + copy + " LIKE " + tableOf(rows)))
        return state.SkipWithError("no rows to load");
    for (auto _ : state) {
        // TRUNCATE is inside the timed command, so every run loads into an empty table.
        // --local-infile=1 lets the client send its own file.
        if (shell("mariadb" + clientArgs() + "--local-infile=1 brovan_man -e 'TRUNCATE " + copy +
                  "; LOAD DATA LOCAL INFILE \"" + file.string() + "\" INTO TABLE " + copy + "'") !=
            0)
            return state.SkipWithError("load failed");
    }
    server()->Execute("DROP TABLE IF EXISTS " + copy);
    state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

// Each benchmark runs exactly three iterations per size. UseRealTime counts the time spent in the
// server and child processes, which this process's CPU time leaves out.
constexpr int kRuns = 3;

BENCHMARK(BM_Backup)->Arg(200000)->Arg(800000)->Iterations(kRuns)->UseRealTime()->Unit(
    benchmark::kMillisecond);
BENCHMARK(BM_DumpTool)
    ->Arg(200000)
    ->Arg(800000)
    ->Iterations(kRuns)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore)
    ->Arg(200000)
    ->Arg(800000)
    ->Iterations(kRuns)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadData)
    ->Arg(200000)
    ->Arg(800000)
    ->Iterations(kRuns)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientReplay)
    ->Arg(200000)
    ->Arg(800000)
    ->Iterations(kRuns)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Reports go to standard error; a benchmark that meets one stops with an error.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // scratch() creates the directory before it is removed, so this works even when no benchmark
    // ran.
    fs::remove_all(scratch());
    benchmark::Shutdown();
    return 0;
}
