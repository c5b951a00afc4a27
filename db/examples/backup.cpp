// Backup and restore: tables written to a file of statements and replayed from it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "db/query.h"
#include "db/server.h"
#include "example_server.h"

int main() {
    const auto settings = ExampleServer::fromEnv();
    if (!settings) return kNoServer;
    auto srv = brovan::TBrovanSrv::New(settings->host, settings->user, settings->password,
                                       settings->port, 0, "brovan_man");
    if (srv->lError) return EXIT_FAILURE;
    srv->Execute("DROP TABLE IF EXISTS visits_kept");
    srv->Execute("CREATE TABLE visits_kept (id INT PRIMARY KEY, who TEXT)");
    srv->Execute("INSERT INTO visits_kept VALUES (1, 'O''Brien'), (2, NULL)");
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("brovan_example_backup_" + std::to_string(::getpid()) + ".sql"))
                                 .string();

    // [backup]
    // Progress: kBackupStarting, kBackupTable (table, tables, number) per table,
    // kBackupRows (..., rows so far) around each chunk of rows, kBackupWritten (file) when
    // done, kBackupCancelled when cancelled. Returning true from a call of rows inside a
    // chunk cancels.
    auto progress = [](int code, const std::string& table, int nTables, int nTableNo,
                       long long nRows) {
        if (code == brovan::TBrovanSrv::kBackupRows)
            std::printf("%s (%d/%d): %lld rows\n", table.c_str(), nTableNo, nTables, nRows);
        return false;  // go on
    };
    // With lDrop the file also recreates the tables; lOverwrite replaces an older file.
    // All tables are read from one snapshot, on a connection of the backup's own.
    bool notWritten = srv->Backup({"visits_kept"}, file, /*lDrop=*/true, /*lOverwrite=*/true,
                                  /*nStep=*/500, {}, {}, false, progress);
    if (notWritten) {
        // Cancelled, or failed: then reported already, and srv->lError is set. Either way
        // no file of that name was left half-written.
        return EXIT_FAILURE;
    }
    // [backup]

    srv->Execute("DELETE FROM visits_kept");

    // [restore]
    // Replays the file; true when every statement ran. A failed statement is reported
    // and ends the restore (lError set); the rows of the table it was filling are rolled
    // back.
    bool restored = srv->Restore(file);
    // [restore]

    auto q = srv->Query("SELECT COUNT(*) FROM visits_kept WHERE who = 'O''Brien'");
    long long kept = q->FieldGet(1).toInt();
    q->End();
    srv->Execute("DROP TABLE visits_kept");
    srv->End();
    std::filesystem::remove(file);
    return restored && kept == 1 ? EXIT_SUCCESS : EXIT_FAILURE;
}
