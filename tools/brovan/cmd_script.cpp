// brovan script FILE
#include <cstdio>

#include "commands.h"
#include "db/server.h"
#include "progress.h"

namespace brovan_tool {

namespace {

// Runs a SQL file, or standard input given as -, statement by statement through ExecuteScript, as
// the script subcommand, with a progress bar fed statement positions. nScriptKept is read before
// End and tells the two failure messages apart: with nothing kept the file is reported as not run,
// otherwise the count of kept statements is given. Both failures exit with 1.
int runScript(const ConnectionOptions& c, const std::string& file) {
    auto srv = connect(c);
    if (!srv) return 1;
    ProgressBar bar;
    // "-" becomes /dev/stdin so ExecuteScript reads standard input through an ordinary file path.
    bool ok = srv->ExecuteScript(file == "-" ? "/dev/stdin" : file, [&](int position, int total) {
        bar.show(std::to_string(position) + "/" + std::to_string(total) + " statements", position,
                 total);
    });
    bar.finish();
    bool failed = !ok || srv->lError || reportedErrors() > 0;
    int kept = srv->nScriptKept;
    srv->End();
    if (failed && kept == 0) {
        std::fprintf(stderr, "brovan: %s was not run; nothing of it was kept\n", file.c_str());
        return 1;
    }
    if (failed) {
        // Statements that commit by themselves (CREATE, DROP, ...) keep what came before.
        std::fprintf(stderr,
                     "brovan: %s failed; its first %d statements were kept, the rest was not\n",
                     file.c_str(), kept);
        return 1;
    }
    return 0;
}

const bool registered = addCommand(
    {"script",
     "Run the statements of a SQL file, all or nothing between statements that commit by "
     "themselves (CREATE, DROP, ...), which run alone; a failure stops it and says how "
     "many statements were kept. It replays a mariadb-dump file as well (without "
     "DELIMITER blocks)",
     [](CLI::App& sub, const ConnectionOptions& c) -> std::function<int()> {
         auto file = std::make_shared<std::string>();
         sub.add_option("file", *file,
                        "SQL file (statements separated by \";\"; - reads standard "
                        "input)")
             ->required()
             ->check(CLI::ExistingFile | CLI::IsMember({"-"}));
         return [&c, file] { return runScript(c, *file); };
     }});

}  // namespace

}  // namespace brovan_tool
