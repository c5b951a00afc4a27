// Editing rows of a result in place, filtering, paging and searching.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "db/error.h"
#include "db/query.h"
#include "db/row.h"
#include "db/server.h"
#include "db/switches.h"
#include "example_server.h"

int main() {
    const auto settings = ExampleServer::fromEnv();
    if (!settings) return kNoServer;
    auto srv = brovan::TBrovanSrv::New(settings->host, settings->user, settings->password,
                                       settings->port, 0, "brovan_man");
    if (srv->lError) return EXIT_FAILURE;
    brovan::B_SETPADRIGHT(false);
    srv->Execute("CREATE TEMPORARY TABLE visits (id INT PRIMARY KEY, who VARCHAR(40))");
    srv->Execute("INSERT INTO visits SELECT seq, CONCAT('guest ', seq) FROM seq_1_to_250");
    bool ok = true;

    // [edit]
    auto q = srv->Query("SELECT id, who FROM visits WHERE id <= 10 ORDER BY id");
    brovan::TBrovanQry& row = *q;
    q->GoTo(3);
    row["who"] = "O'Brien";  // edits the current row's buffer
    q->Save();               // one UPDATE ... WHERE `id` = 3, values escaped

    auto blank = q->GetBlankRow();  // a new row, written by INSERT on Save
    (*blank)["id"] = 1000;
    (*blank)["who"] = "walk-in";
    blank->Save();

    q->GoTo(1);
    q->Delete();  // one DELETE of the current row, found by its primary key
    // [edit]
    ok = ok && q->Seek(3, "id") > 0 && std::string(row["who"]) == "O'Brien";
    q->End();

    // [conflict]
    int lastError = 0;
    srv->bOnError = [&](brovan::TBrovanSrv&, int nError, bool, const std::optional<std::string>&) {
        lastError = nError;
    };
    auto mine = srv->Query("SELECT id, who FROM visits WHERE id = 5");
    srv->Execute("UPDATE visits SET who = 'changed' WHERE id = 5");  // say, by another user
    (*mine)["who"] = "mine";
    if (!mine->Save() && lastError == brovan::kRowChangedError) {
        // Nothing was written; the buffer still holds the edit.
        std::string typed = (*mine)["who"];
        mine->LoadQuery();       // the row as it is now
        (*mine)["who"] = typed;  // written again once the user agrees
        mine->Save();
    }
    (*mine)["who"] = brovan::Value();  // no value: NULL, in a column of any kind
    mine->Save();
    // [conflict]
    ok = ok && lastError == brovan::kRowChangedError && mine->FieldIsNull(2);
    mine->End();
    srv->bOnError = {};

    // [page]
    auto all = srv->Query("SELECT id, who FROM visits ORDER BY id");
    all->SetPages(100);  // 100 rows a page
    all->NextPage();     // the second page: rows 101 to 200
    std::printf("page %lld of %lld, %lld rows in all\n", all->nCurrentPage, all->nMaxPages,
                all->nTotalRows);
    all->SetWhere("who LIKE 'guest 1%'");  // a new filter, the statement sent again
    // [page]
    ok = ok && all->RecCount() > 0;
    all->End();

    // [search]
    auto sorted = srv->Query("SELECT id, who FROM visits ORDER BY id");
    long long at = sorted->Seek(150, "id");  // halves the stored, ordered rows
    long long walk = sorted->Find({brovan::Value("guest 7")}, {"who"});  // walks them
    std::printf("id 150 at row %lld, guest 7 at row %lld\n", at, walk);
    // [search]
    ok = ok && at > 0 && walk > 0;
    sorted->End();

    srv->End();
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
