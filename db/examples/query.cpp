// Reading: a query walked row by row, its fields read by column name.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/query.h"
#include "db/server.h"
#include "db/switches.h"
#include "example_server.h"

int main() {
    const auto settings = ExampleServer::fromEnv();
    if (!settings) return kNoServer;
    auto srv = brovan::TBrovanSrv::New(settings->host, settings->user, settings->password,
                                       settings->port, 0, "brovan_man");
    if (srv->lError) return EXIT_FAILURE;
    srv->Execute("CREATE TEMPORARY TABLE notes (id INT PRIMARY KEY, day DATE, note VARCHAR(40))");
    srv->Execute("INSERT INTO notes VALUES (1, '2024-02-29', 'leap day'), (2, NULL, 'undated')");

    int rows = 0;
    std::string seen;
    // [walk]
    // Texts of CHAR and VARCHAR columns come padded with blanks to the column's width
    // unless this process-wide switch is off.
    brovan::B_SETPADRIGHT(false);
    // The result is stored whole: RecCount() rows, walked forward with Skip().
    std::shared_ptr<brovan::TBrovanQry> q = srv->Query("SELECT id, day, note FROM notes");
    brovan::TBrovanQry& row = *q;
    while (!q->Eof()) {
        int id = row["id"];             // fields by column name (letter case ignored)
        brovan::Date day = row["day"];  // SQL NULL reads as the empty date
        std::string note = row["note"];
        std::printf("%d %s %s\n", id, day.toText().c_str(), note.c_str());
        // [walk]
        ++rows;
        seen += note + (day ? "" : " (no day)") + ";";
        // [walk]
        q->Skip();
    }
    q->End();  // frees the stored result
    // [walk]

    // [position]
    auto all = srv->Query("SELECT id, note FROM notes ORDER BY id");
    all->GoTo(2);                           // rows count from 1
    brovan::Value note = all->FieldGet(2);  // by position, from 1
    std::printf("%lld rows, %d columns; row 2 says %s\n", all->RecCount(), all->FCount(),
                note.toText().c_str());
    all->End();
    // [position]

    srv->End();
    return rows == 2 && seen == "leap day;undated (no day);" && note.text() == "undated"
               ? EXIT_SUCCESS
               : EXIT_FAILURE;
}
