// Search by words over 100,000 appointments (a subject of three words and a text of
// eight, from a vocabulary of 3,000 words, some accented): the program's search on the
// word table beside the same question asked with LIKE '%word%' on citas itself. Needs
// the private test server (MIREL_TEST_DB_*); it fills and then empties citas there.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/appointment_search.h"
#include "app/search_sql.h"
#include "db/error.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

namespace {

constexpr int kRows = 100000;
constexpr int kWords = 3000;
constexpr int kListed = 200;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// Word n of the vocabulary: syllables, every seventh with an accent.
std::string word(int n) {
    static const char* const syllables[] = {"ka",  "lo",  "mi",  "ne",    "ru",   "sa",
                                            "te",  "vo",  "bri", "dan",   "fel",  "gor",
                                            "hus", "jin", "pra", "ström", "café", "niño"};
    constexpr int count = sizeof(syllables) / sizeof(syllables[0]);
    std::string w;
    int k = n + 1;
    for (int i = 0; i < 3 && k > 0; ++i) {
        w += syllables[(k % (n % 7 == 0 ? count : 15))];
        k /= count;
    }
    return w + std::to_string(n % 10);
}

void fill(TBrovanSrv& srv) {
    std::string sql;
    unsigned seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % kWords);
    };
    const Date first = Date::fromYmd(2020, 1, 1);
    for (int i = 0; i < kRows; ++i) {
        if (sql.empty()) sql = "INSERT INTO citas (dstart, start, endi, subject, texto) VALUES ";
        std::string subject = word(next()) + " " + word(next()) + " " + word(next());
        std::string text;
        for (int k = 0; k < 8; ++k) text += (k ? " " : "") + word(next());
        const int start = 800 + (i % 10) * 100;
        sql += "('" + (first + i % 3650).toSql() + "'," + std::to_string(start) + "," +
               std::to_string(start + 100) + ",'" + subject + "','" + text + "')";
        if ((i + 1) % 1000 == 0 || i + 1 == kRows) {
            srv.Execute(sql);
            sql.clear();
        } else {
            sql += ",";
        }
    }
}

std::shared_ptr<TBrovanSrv> server;

void BM_SearchWords(benchmark::State& state, const std::string& typed) {
    std::size_t rows = 0;
    for (auto _ : state) rows = FindAppointments(*server, typed, kListed).aRows.size();
    state.counters["rows"] = static_cast<double>(rows);
}

// The same question with LIKE on citas: every row read.
void BM_LikeOnCitas(benchmark::State& state, const std::string& typed) {
    std::size_t rows = 0;
    for (auto _ : state) {
        std::string where;
        for (const std::string& w : SearchWords(typed))
            where += (where.empty() ? "" : " AND ") +
                     std::string("CONCAT_WS(' ', subject, texto) LIKE '%") + w + "%'";
        auto q = server->Query("SELECT idx, dstart, start, endi, subject, texto FROM citas WHERE " +
                               where + " ORDER BY dstart, start, idx LIMIT " +
                               std::to_string(kListed + 1));
        rows = static_cast<std::size_t>(q->LastRec());
        q->End();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::string host = env("MIREL_TEST_DB_HOST"), port = env("MIREL_TEST_DB_PORT");
    if (host.empty() || port.empty()) {
        std::fprintf(stderr,
                     "search_bench: set MIREL_TEST_DB_HOST/PORT/USER/PASSWORD of a test server\n");
        return 0;
    }
    setErrorHandler([](const ErrorRecord& r) {
        std::fprintf(stderr, "%s\n", errorRecordText(r).c_str());
        std::exit(EXIT_FAILURE);
    });
    server = TBrovanSrv::New(host, env("MIREL_TEST_DB_USER"), env("MIREL_TEST_DB_PASSWORD"),
                             std::stoi(port), 0, "brovan_man");
    // MIREL_SEARCH_BENCH_KEEP=1 keeps the filled table for the next run (filling takes minutes:
    // the triggers cut every row into words).
    const bool keep = env("MIREL_SEARCH_BENCH_KEEP") == "1";
    auto n = server->Query("SELECT COUNT(*) AS n FROM citas");
    const bool filled = n && n->FieldGet("n").number().toDouble() == kRows;
    if (n) n->End();
    if (!keep || !filled) {
        server->Execute("DELETE FROM citas");
        fill(*server);
    }

    // One word (about 400 rows hold it), two words, a word being typed (its first letters),
    // one letter (thousands of rows: the list's first 200), an accent typed without it.
    const std::string one = word(1234), other = word(77);
    const std::vector<std::pair<std::string, std::string>> searches{
        {"one_word", one},   {"two_words", one + " " + other}, {"prefix", one.substr(0, 4)},
        {"one_letter", "k"}, {"accent_typed_plain", "cafe"},
    };
    for (const auto& [name, typed] : searches) {
        benchmark::RegisterBenchmark(("BM_SearchWords/" + name).c_str(), BM_SearchWords, typed)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_LikeOnCitas/" + name).c_str(), BM_LikeOnCitas, typed)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!keep) server->Execute("DELETE FROM citas");
    return 0;
}
