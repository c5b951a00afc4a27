// brovan restore FILE
#include <cstdio>

#include "commands.h"
#include "db/server.h"
#include "progress.h"

namespace brovan_tool {

namespace {

// Replays a backup file through the server's Restore call, as the restore subcommand, passing -D's
// database as the target. Only statement events move the progress bar, and every callback returns
// interrupted(), so Ctrl-C stops the replay at its next statement. An error reported by the
// library exits with 1 before the interrupt is looked at; a replay Restore reports as unfinished
// exits with 130 and says that part was replayed, since nothing here undoes it.
int runRestore(const ConnectionOptions& c, const std::string& file) {
    auto srv = connect(c);
    if (!srv) return 1;
    ProgressBar bar;
    // With -D the backup goes into that database, whatever database it was made of.
    bool done = srv->Restore(
        file, false,
        [&](int code, const std::string& table, long long n, long long no) {
            if (code == brovan::TBrovanSrv::kRestoreStatement) bar.show(table, no, n);
            return interrupted();
        },
        c.database);
    bar.finish();
    bool failed = srv->lError || reportedErrors() > 0;
    srv->End();
    if (failed) return 1;
    if (!done) {
        std::fprintf(stderr, "brovan: restore interrupted; part of %s was replayed\n",
                     file.c_str());
        return 130;
    }
    return 0;
}

const bool registered =
    addCommand({"restore",
                "Replay a backup file written by `brovan backup` (into the database of -D when "
                "given); a SQL script, such as a mariadb-dump file, is run with `brovan script`",
                [](CLI::App& sub, const ConnectionOptions& c) -> std::function<int()> {
                    auto file = std::make_shared<std::string>();
                    sub.add_option("file", *file, "Backup file to replay (- reads standard input)")
                        ->required()
                        ->check(CLI::ExistingFile | CLI::IsMember({"-"}));
                    return [&c, file] { return runRestore(c, *file); };
                }});

}  // namespace

}  // namespace brovan_tool
