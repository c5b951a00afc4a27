// Writing: inserts and updates from maps of column names to values, statements of one's
// own with safe literals, and transactions.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"
#include "db/switches.h"
#include "example_server.h"

int main() {
    const auto settings = ExampleServer::fromEnv();
    if (!settings) return kNoServer;
    brovan::B_SETPADRIGHT(false);
    auto srv = brovan::TBrovanSrv::New(settings->host, settings->user, settings->password,
                                       settings->port, 0, "brovan_man");
    if (srv->lError) return EXIT_FAILURE;
    srv->Execute(
        "CREATE TEMPORARY TABLE notes (id INT AUTO_INCREMENT PRIMARY KEY, day DATE, "
        "note VARCHAR(100), done TINYINT(1) NOT NULL DEFAULT 0)");

    // [insert]
    // Column names to values; each value becomes the SQL literal of its kind, texts
    // escaped, so text typed by a user is safe to pass.
    bool ok = srv->hInsert(
        "notes", {{"day", brovan::Date::fromYmd(2024, 3, 1)}, {"note", "O'Brien's visit"}});
    long long id = srv->LastInsertID();
    // [insert]

    srv->hInsert("notes", {{"note", "Call Ana"}});

    // [update]
    // The WHERE text is the caller's: build its values with CLIPVALUE2SQL.
    ok = ok && srv->hUpdate("notes", {{"done", true}}, "id = " + brovan::CLIPVALUE2SQL(id));
    // [update]

    // [execute]
    const std::string typed = "Call Ana";  // say, typed by a user
    ok = ok && srv->Execute("DELETE FROM notes WHERE note = " + brovan::CLIPVALUE2SQL(typed));
    // [execute]

    // [transaction]
    // All or nothing: a statement that fails rolls the batch back and reports it.
    ok = ok && srv->MultiQuery({"INSERT INTO notes (note) VALUES ('first')",
                                "INSERT INTO notes (note) VALUES ('second')"});
    // Or by hand:
    srv->BeginTransaction();
    srv->hInsert("notes", {{"note", "kept only when committed"}});
    srv->RollBack();
    // [transaction]

    auto q = srv->Query("SELECT note, done FROM notes ORDER BY id");
    brovan::TBrovanQry& row = *q;
    std::string notes;
    for (; !q->Eof(); q->Skip()) notes += row["note"].toText() + (row["done"] ? "+" : "") + ";";
    q->End();
    srv->End();
    std::printf("%s\n", notes.c_str());
    return ok && notes == "O'Brien's visit+;first;second;" ? EXIT_SUCCESS : EXIT_FAILURE;
}
