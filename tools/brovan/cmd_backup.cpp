// brovan backup FILE [TABLE...]
#include <cstdio>

#include "commands.h"
#include "db/query.h"
#include "db/server.h"
#include "progress.h"

namespace brovan_tool {

namespace {

struct BackupOptions {
    std::string file;
    std::vector<std::string> tables;
    bool drop = false;
    bool overwrite = false;
    long long step = 500;
};

std::vector<std::string> allTables(brovan::TBrovanSrv& srv) {
    std::vector<std::string> names;
    auto q = srv.Query("SHOW FULL TABLES WHERE Table_type = 'BASE TABLE'");
    for (; !q->Eof(); q->Skip()) names.push_back(q->FieldGet(1).toText());
    q->End();
    return names;
}

int runBackup(const ConnectionOptions& c, const BackupOptions& o) {
    if (c.database.empty()) {
        std::fprintf(stderr, "brovan: backup needs a database (-D)\n");
        return 2;
    }
    auto srv = connect(c);
    if (!srv) return 1;
    std::vector<std::string> tables = o.tables.empty() ? allTables(*srv) : o.tables;
    if (srv->lError) return 1;
    ProgressBar bar;
    bool cancelled =
        srv->Backup(tables, o.file, o.drop, o.overwrite, o.step, {}, {}, false,
                    [&](int code, const std::string& table, int n, int no, long long rows) {
                        if (code == 2 || code == 4)
                            bar.show(table + " (" + std::to_string(no) + "/" + std::to_string(n) +
                                         ") " + std::to_string(rows) + " rows",
                                     no - 1, n);
                        return interrupted();
                    });
    bar.finish();
    bool failed = srv->lError || reportedErrors() > 0;
    srv->End();
    if (failed) return 1;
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
         sub.add_option("file", o->file, "Backup file to write")->required();
         sub.add_option("tables", o->tables, "Tables to write");
         sub.add_flag("--drop", o->drop,
                      "Also write the database and each table's definition, replacing them on "
                      "restore");
         sub.add_flag("-f,--overwrite", o->overwrite, "Replace an existing file");
         sub.add_option("--step", o->step, "Rows per INSERT statement")
             ->capture_default_str()
             ->check(CLI::Range(1LL, 1000000LL));
         return [&c, o] { return runBackup(c, *o); };
     }});

}  // namespace

}  // namespace brovan_tool
