// Connects to the server named by MIREL_TEST_DB_HOST, _PORT, _USER and _PASSWORD, writes a
// row into a temporary table and reads it back by column name. Exits 0 when all went well.
#include <db/brovan.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// A program's own names beside the library's: the library keeps to its namespace.
struct Value {};
struct Number {};
struct Connection {};
struct Result {};
struct Date {};

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

int fail(const char* what) {
    std::fprintf(stderr, "outside: %s\n", what);
    return EXIT_FAILURE;
}

}  // namespace

int main() {
    int errors = 0;
    brovan::setErrorHandler([&](const brovan::ErrorRecord& r) {
        ++errors;
        std::fprintf(stderr, "%s\n", brovan::errorRecordText(r).c_str());
    });

    auto srv = brovan::TBrovanSrv::New(
        env("MIREL_TEST_DB_HOST"), env("MIREL_TEST_DB_USER"), env("MIREL_TEST_DB_PASSWORD"),
        std::atoi(env("MIREL_TEST_DB_PORT").c_str()), 0, "brovan_man");
    if (srv->lError) return fail("no connection");

    const brovan::Date day = brovan::Date::fromYmd(2024, 2, 29);
    srv->Execute("CREATE TEMPORARY TABLE outside_notes (id INT PRIMARY KEY, day DATE, note TEXT)");
    srv->hInsert("outside_notes", {{"id", 1}, {"day", day}, {"note", "it's installed"}});

    auto q = srv->Query("SELECT id, day, note FROM outside_notes");
    if (!q || q->Eof()) return fail("the row did not come back");
    brovan::TBrovanQry& row = *q;
    const int id = row["id"];
    const brovan::Date read = row["day"];
    const std::string note = row["note"];
    q->End();
    srv->End();

    if (id != 1 || read != day || note != "it's installed")
        return fail("the row came back changed");
    if (errors != 0) return fail("errors were reported");
    std::printf("outside: read back %d %s \"%s\"\n", id, read.toText().c_str(), note.c_str());
    return EXIT_SUCCESS;
}
