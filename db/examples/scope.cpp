// Transactions by scope, NULL by name and typed reads, and connections on threads of their own.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/brovan.h"
#include "example_server.h"

namespace {

// Moves a visit to another day; false (and reported) when nothing was kept.
bool moveVisit(brovan::TBrovanSrv& srv, long long id, brovan::Date day) {
    // [scope]
    auto t = srv.Transaction();     // BEGIN
    if (!t.Active()) return false;  // refused (one already open: 9090) or BEGIN failed
    bool ok = srv.hUpdate("visits", {{"day", day}}, "id = " + brovan::CLIPVALUE2SQL(id)) &&
              srv.hInsert("moves", {{"visit", id}, {"day", day}});
    if (!ok) return false;  // leaving the scope rolls back
    return t.Commit();      // false, and reported, when nothing was committed
    // [scope]
}

}  // namespace

int main() {
    const auto settings = ExampleServer::fromEnv();
    if (!settings) return kNoServer;
    auto srv = brovan::TBrovanSrv::New(settings->host, settings->user, settings->password,
                                       settings->port, 0, "brovan_man");
    if (srv->lError) return EXIT_FAILURE;
    srv->Execute("DROP TABLE IF EXISTS visits, moves");
    srv->Execute(
        "CREATE TABLE visits (id INT PRIMARY KEY, day DATE, who VARCHAR(40), "
        "fee DOUBLE, paid TINYINT(1), photo BLOB)");
    srv->Execute("CREATE TABLE moves (visit INT, day DATE)");
    srv->Execute("INSERT INTO visits VALUES (1, '2024-03-01', 'Ana', 12.5, 1, NULL)");
    bool ok = moveVisit(*srv, 1, brovan::Date::fromYmd(2024, 3, 4));

    // [typed]
    auto q = srv->Query("SELECT * FROM visits WHERE id = 1");
    // An optional says NULL apart from a value: empty for NULL.
    std::optional<std::string> photo = q->Get<std::optional<std::string>>("photo");
    bool noPhoto = q->IsNull("photo");  // the same question by name
    // A plain type gives the value exactly as stored (64-bit whole numbers, the double
    // the server wrote, bytes as they are, no padding) and never makes one up: a NULL,
    // a value the type cannot hold or a name that is no column is reported through the
    // server, then thrown as FieldReadError.
    long long id = q->Get<long long>("id");
    std::string who = q->Get<std::string>("who");
    double fee = q->Get<double>("fee");
    brovan::Date day = q->Get<brovan::Date>("day");
    bool paid = q->Get<bool>("paid");
    try {
        q->Get<std::string>("photo");
    } catch (const brovan::FieldReadError& e) {
        // e.number is 9093 (NULL), 9094 (does not fit) or 9013 (no such column)
    }
    q->End();
    // [typed]
    ok = ok && !photo && noPhoto && id == 1 && who == "Ana" && fee == 12.5 && paid &&
         day == brovan::Date::fromYmd(2024, 3, 4);

    // [threads]
    // Each thread makes its own connection and is the only one to use it; what is
    // process-wide (the registry, the default server, the handler, the switches, the
    // language) is safe to use from any of them.
    std::vector<std::thread> workers;
    std::vector<int> done(4, 0);
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            auto mine = brovan::TBrovanSrv::New(settings->host, settings->user, settings->password,
                                                settings->port, 0, "brovan_man");
            done[w] = mine->hInsert("moves", {{"visit", w}}) ? 1 : 0;
            mine->End();
        });
    }
    for (auto& t : workers) t.join();
    // [threads]
    for (int d : done) ok = ok && d == 1;

    srv->Execute("DROP TABLE visits, moves");
    srv->End();
    std::printf("%s\n", ok ? "ok" : "failed");
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
