// Administration: tables from field definitions, indexes, SQL scripts, stored procedures,
// accounts, and a DBF table copied into the server.
//   example_admin [people.dbf]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "db/admin.h"
#include "db/dbf/dbf_aliases.h"
#include "db/query.h"
#include "db/server.h"
#include "example_server.h"

int main(int argc, char** argv) {
    const auto settings = ExampleServer::fromEnv();
    if (!settings) return kNoServer;
    auto srv = brovan::TBrovanSrv::New(settings->host, settings->user, settings->password,
                                       settings->port, 0, "brovan_man");
    if (srv->lError) return EXIT_FAILURE;
    srv->DeleteTables({"ex_people"}, true);
    bool ok = true;

    // [schema]
    // Field definitions: name, type letter, length, decimals, NOT NULL, default.
    ok = ok && srv->CreateTable("ex_people",
                                {{"id", "N", 9, 0, true, brovan::Value()},
                                 {"name", "C", 30, 0, true, ""},
                                 {"age", "N", 5, 0, false, brovan::Value()},
                                 {"price", "N", 8, 2, false, 0},
                                 {"born", "D", 8, 0, false, brovan::Value()},
                                 {"active", "L", 1, 0, false, false},
                                 {"notes", "M", 10, 0, false, brovan::Value()}},
                                "id", "", "id", "ENGINE=InnoDB");
    // A unique index on name, descending.
    using Srv = brovan::TBrovanSrv;
    ok = ok && srv->CreateIndex("by_name", "ex_people",
                                {brovan::Value(brovan::ValueArray{"name", Srv::kDescending})},
                                Srv::kUniqueIndex);
    ok = ok && srv->TableExist("ex_people");
    std::printf("tables like ex_%%: %zu\n", srv->ListTables("ex\\_%").size());
    // [schema]

    // [script]
    // Cut at each ";" outside quotes and comments, then run all or nothing.
    const std::string file =
        (std::filesystem::temp_directory_path() / "brovan_example.sql").string();
    std::ofstream(file) << "INSERT INTO ex_people (name) VALUES ('Ana; from a script');\n"
                           "-- a comment; not a statement\n"
                           "UPDATE ex_people SET age = 30 WHERE name LIKE 'Ana%';\n";
    ok = ok && srv->ExecuteScript(file);
    // [script]
    std::filesystem::remove(file);

    // [call]
    srv->Execute("DROP PROCEDURE IF EXISTS ex_older");
    srv->Execute("CREATE PROCEDURE ex_older(n INT) UPDATE ex_people SET age = age + n");
    ok = ok && srv->Call("ex_older", {1});  // call ex_older( 1)
    // [call]

    // [dbf]
    // Open the DBF file under an alias, then copy its records, 500 to an INSERT.
    if (argc > 1 && brovan::DBFUSE(argv[1], "people")) {
        auto sent = srv->InsertFromDbf("ex_people", "people", 500,
                                       {"name", "age", "price", "born", "active", "notes"});
        ok = ok && sent.value_or(false);
        brovan::DBFCLOSE("people");
    }
    // [dbf]

    // [accounts]
    // A password with quotes is written as an escaped literal and never shown.
    if (srv->AddUser("127.0.0.1", "ex_reader", "it's secret", "brovan_man", false, {"SELECT"}))
        srv->DropUser("ex_reader", "127.0.0.1");
    // [accounts]

    auto q = srv->Query("SELECT COUNT(*) AS n, MAX(age) AS oldest FROM ex_people");
    long long rows = q->FieldGet("n").toInt();
    long long oldest = q->FieldGet("oldest").toInt();
    q->End();
    srv->DeleteTables({"ex_people"});
    srv->Execute("DROP PROCEDURE IF EXISTS ex_older");
    srv->End();
    std::printf("%lld rows, oldest %lld\n", rows, oldest);
    return ok && rows == (argc > 1 ? 5 : 1) && oldest == (argc > 1 ? 99999 : 31) ? EXIT_SUCCESS
                                                                                 : EXIT_FAILURE;
}
