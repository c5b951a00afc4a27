// The embedded server: the database server runs inside the program, on a data folder of
// its own; no server process, no account. Built against the embedded-server library.
//   example_embedded DATA_FOLDER
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "db/query.h"
#include "db/server.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: example_embedded DATA_FOLDER\n");
        return EXIT_FAILURE;
    }
    const std::string folder = argv[1];
    std::filesystem::create_directories(folder);

    // [embedded]
    // The first Embedded of the process starts the server; it runs until the program
    // ends. "--datadir" is required (an empty folder will do: the server makes its files).
    // Its messages go to standard error, or with "--log-error" to a file, and so does
    // everything the program writes to standard error from then on.
    std::shared_ptr<brovan::TBrovanSrv> srv = brovan::TBrovanSrv::Embedded(
        "", {"--datadir=" + folder, "--log-error=" + folder + "/server.log"});
    if (srv->lError) return EXIT_FAILURE;  // reported (9051 says why)

    srv->Execute("CREATE DATABASE IF NOT EXISTS diary");
    srv->SelectDB("diary");
    srv->Execute("CREATE TABLE IF NOT EXISTS notes (id INT PRIMARY KEY, note TEXT)");
    srv->hInsert("notes", {{"id", 1}, {"note", "kept in the program's own folder"}}, "note=note");
    auto q = srv->Query("SELECT note FROM notes WHERE id = 1");
    std::printf("%s\n", std::string((*q)["note"]).c_str());
    q->End();
    // [embedded]

    // [embedded-again]
    // Later servers of the process share the running server when given the same
    // arguments; other arguments are refused (9051): it cannot start twice.
    auto other = brovan::TBrovanSrv::Embedded(
        "diary", {"--datadir=" + folder, "--log-error=" + folder + "/server.log"});
    // [embedded-again]
    bool ok = !other->lError;
    other->End();
    srv->End();
    return ok ? EXIT_SUCCESS : EXIT_FAILURE;
}
