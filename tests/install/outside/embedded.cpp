// Starts the embedded server of the installed embedded-server library in the data folder
// named by its argument (an empty folder will do), writes a row and reads it back by column
// name. Exits 0 when all went well.
#include <db/brovan.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: outside-embedded DATA_FOLDER\n");
        return EXIT_FAILURE;
    }
    int errors = 0;
    brovan::setErrorHandler([&](const brovan::ErrorRecord& r) {
        ++errors;
        std::fprintf(stderr, "%s\n", brovan::errorRecordText(r).c_str());
    });
    const std::string folder = argv[1];
    auto srv = brovan::TBrovanSrv::Embedded(
        {}, {"--datadir=" + folder, "--log-error=" + folder + "/server.log"});
    if (srv->lError) {
        std::fprintf(stderr, "outside-embedded: the embedded server did not start\n");
        return EXIT_FAILURE;
    }
    srv->Execute("CREATE DATABASE notes");
    srv->SelectDB("notes");
    srv->Execute("CREATE TABLE outside_notes (id INT PRIMARY KEY, note TEXT)");
    srv->hInsert("outside_notes", {{"id", 1}, {"note", "it's embedded"}});
    auto q = srv->Query("SELECT id, note FROM outside_notes");
    const int id = (*q)["id"];
    const std::string note = (*q)["note"];
    q->End();
    srv->End();
    if (id != 1 || note != "it's embedded" || errors != 0) {
        std::fprintf(stderr, "outside-embedded: the row did not come back\n");
        return EXIT_FAILURE;
    }
    std::printf("outside-embedded: read back %d \"%s\"\n", id, note.c_str());
    return EXIT_SUCCESS;
}
