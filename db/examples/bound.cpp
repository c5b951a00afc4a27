// Bound parameters: values sent apart from the statement, a bound SELECT read by name, and
// many rows in one exchange.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/query.h"
#include "db/server.h"
#include "example_server.h"

int main() {
    const auto settings = ExampleServer::fromEnv();
    if (!settings) return kNoServer;
    auto srv = brovan::TBrovanSrv::New(settings->host, settings->user, settings->password,
                                       settings->port, 0, "brovan_man");
    if (srv->lError) return EXIT_FAILURE;
    srv->Execute(
        "CREATE TEMPORARY TABLE visits (id INT PRIMARY KEY, day DATE, who VARCHAR(60), "
        "fee DECIMAL(10,2))");

    // [execute]
    // Each ? takes the next value, sent as it is: nothing to quote or escape.
    const std::string typed = "O'Brien \\ Co.";  // say, typed by a user
    bool ok = srv->Execute(
        "INSERT INTO visits (id, day, who, fee) VALUES (?, ?, ?, ?)",
        {1, brovan::Date::fromYmd(2024, 3, 1), typed, brovan::Number::fromText("12.50")});
    ok = ok && srv->InsertBound("visits", {"id", "who"}, {2, brovan::Value()});  // NULL
    // [execute]

    // [batch]
    // Many rows, 500 to an exchange, all or nothing; the report says what went.
    std::vector<brovan::ValueArray> rows;
    for (int i = 3; i <= 1000; ++i) rows.push_back({i, "guest " + std::to_string(i)});
    brovan::BatchReport r = srv->InsertBatch("visits", {"id", "who"}, rows);
    if (!r.ok())
        std::printf("row %lld refused (%d %s); %lld stored\n", r.nFailedRow, r.nError,
                    r.cError.c_str(), r.nDone);
    // [batch]
    ok = ok && r.ok() && r.nDone == 998;

    // [batch-each]
    // Not all or nothing: every row but the refused ones is stored, each refusal named.
    std::vector<brovan::ValueArray> more = {{1001, "new"}, {5, "again"}, {1002, "new too"}};
    brovan::BatchReport each = srv->InsertBatch("visits", {"id", "who"}, more, 500, false);
    for (const brovan::BatchRefusal& refused : each.aRefused)
        std::printf("row %lld refused (%d %s)\n", refused.nRow, refused.nError,
                    refused.cError.c_str());
    // [batch-each]
    ok = ok && each.aRefused.size() == 1 && each.aRefused[0].nRow == 1;

    // [query]
    // A bound SELECT reads as any query: by name, Skip, Eof.
    auto q = srv->Query("SELECT id, who, fee FROM visits WHERE who = ? OR id = ?", {typed, 2});
    for (; !q->Eof(); q->Skip())
        std::printf("%lld %s\n", q->GetInt("id"), q->FieldIsNull(2) ? "(nobody)" : "someone");
    q->End();
    // [query]

    auto check = srv->Query("SELECT COUNT(*) FROM visits WHERE who = ?", {typed});
    ok = ok && check->FieldGet(1).toInt() == 1;
    check->End();
    srv->End();
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
