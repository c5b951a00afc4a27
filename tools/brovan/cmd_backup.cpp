// brovan backup FILE [TABLE...]
#include <algorithm>
#include <cstdio>
#include <map>

#include "commands.h"
#include "db/query.h"
#include "db/server.h"
#include "progress.h"

namespace brovan_tool {

namespace {

// Backs up a database's tables and views to a file through the server's Backup call, as the backup
// subcommand. The registration ties the parsed options in a shared BackupOptions to runBackup.
// runBackup connects, takes the named tables or else every table and view the server lists, reads
// the row estimates once, then drives a progress bar from Backup's callback. The callback also
// returns interrupted(), so Ctrl-C reaches Backup at its next progress call. Exit status is 1 on a
// connection or reported error, 2 without a database, 130 when Backup reports it stopped, else 0.
struct BackupOptions {
    std::string file;
    std::vector<std::string> tables;
    bool drop = false;
    bool overwrite = false;
    long long step = 500;
};

std::vector<std::string> allTables(brovan::TBrovanSrv& srv) {
    std::vector<std::string> names;
    // Views too: the backup writes them as views, after the tables.
    auto q = srv.Query("SHOW FULL TABLES WHERE Table_type IN ('BASE TABLE', 'VIEW')");
    // FieldGet counts from 1 here, so field 1 is the name column; an empty database gives an empty
    // list.
    for (; !q->Eof(); q->Skip()) names.push_back(q->FieldGet(1).toText());
    q->End();
    return names;
}

// The server's estimate of each table's rows, for the progress within a table.
std::map<std::string, long long> rowEstimates(brovan::TBrovanSrv& srv) {
    std::map<std::string, long long> rows;
    auto q = srv.Query(
        "SELECT TABLE_NAME, IFNULL(TABLE_ROWS, 0) FROM information_schema.TABLES WHERE "
        "TABLE_SCHEMA = DATABASE()");
    // Keyed by table name for the lookup in the callback; IFNULL turns a missing count, as views
    // have, into 0, which the callback treats as no known rows.
    for (; !q->Eof(); q->Skip()) rows[q->FieldGet(1).toText()] = q->FieldGet(2).toInt();
    q->End();
    return rows;
}

int runBackup(const ConnectionOptions& c, const BackupOptions& o) {
    auto srv = connect(c);
    if (!srv) return 1;
    // The database may come from an option file as well.
    if (srv->cDBName.empty()) {
        std::fprintf(stderr, "brovan: backup needs a database (-D)\n");
        return 2;
    }
    // Tables named on the command line are passed as they are, without checking them against the
    // database.
    std::vector<std::string> tables = o.tables.empty() ? allTables(*srv) : o.tables;
    // Checked after the listing, since allTables does not report a failure by its result.
    if (srv->lError) return 1;
    const auto estimates = rowEstimates(*srv);
    ProgressBar bar;
    bool cancelled =
        srv->Backup(tables, o.file, o.drop, o.overwrite, o.step, {}, {}, false,
                    [&](int code, const std::string& table, int n, int no, long long rows) {
                        // Only table and row events move the bar; every other code only gets the
                        // interrupt answer.
                        if (code == brovan::TBrovanSrv::kBackupTable ||
                            code == brovan::TBrovanSrv::kBackupRows) {
                            // A thousand steps per table, moved by its rows.
                            auto e = estimates.find(table);
                            long long part = 0;
                            // Example: table 2 of 4 with an estimate of 10000 and 2500 rows
                            // written gives part 250, so the bar shows 1250 of 4000. The cap of
                            // 999 keeps a table whose estimate is below its real count from
                            // reaching the next table's start.
                            if (e != estimates.end() && e->second > 0)
                                part = std::min(999LL, rows * 1000 / e->second);
                            bar.show(table + " (" + std::to_string(no) + "/" + std::to_string(n) +
                                         ") " + std::to_string(rows) + " rows",
                                     (no - 1) * 1000LL + part, n * 1000LL);
                        }
                        return interrupted();
                    });
    bar.finish();
    // An error the handler reported counts even when the connection's own flag is clear; a failure
    // is reported before an interrupt.
    bool failed = srv->lError || reportedErrors() > 0;
    srv->End();
    if (failed) return 1;
    // 130 follows the shell's convention for an exit by SIGINT.
    if (cancelled) {
        std::fprintf(stderr, "brovan: backup interrupted; %s not written\n", o.file.c_str());
        return 130;
    }
    return 0;
}

const bool registered = addCommand(
    {"backup", "Write tables to a backup file (all tables of the database when none is named)",
     [](CLI::App& sub, const ConnectionOptions& c) -> std::function<int()> {
         auto o = std::make_shared<BackupOptions>();
         sub.add_option("file", o->file,
                        "Backup file to write (- writes to standard output; a device or FIFO "
                        "is written in place)")
             ->required();
         sub.add_option("tables", o->tables, "Tables to write");
         sub.add_flag("--drop", o->drop,
                      "Also write the database and each table's definition, replacing them on "
                      "restore");
         sub.add_flag("-f,--overwrite", o->overwrite, "Replace an existing file");
         sub.add_option("--step", o->step, "Rows per INSERT statement")
             ->capture_default_str()
             ->check(CLI::Range(1LL, 1000000LL));
         // c is captured by reference, which holds because the options live as long as the
         // program; o is shared so the parsed values outlive this setup lambda.
         return [&c, o] { return runBackup(c, *o); };
     }});

}  // namespace

}  // namespace brovan_tool
