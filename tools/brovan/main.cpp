// brovan: backup, restore and the library's other operations from the shell.
#include <algorithm>

#include "commands.h"

namespace {

// Exit status: 0 done, 1 failed, 2 a mistake in the command line (130 interrupted).
constexpr int kUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    using namespace brovan_tool;
    CLI::App app{
        "Database operations of the brovan library from the shell.\n"
        "The password as the server's own clients take it: -pSECRET or --password=SECRET\n"
        "(seen by other users of the machine: prefer the others), -p alone asks on the\n"
        "terminal, else the environment variable MYSQL_PWD (or MIREL_DB_PASSWORD,\n"
        "BROVAN_PASSWORD).\n"
        "Settings the command line does not give are read from the option files, as the\n"
        "server's own clients read them: the groups [client], [client-server],\n"
        "[client-mariadb] and [brovan] (host, port, user, password, socket, database) of\n"
        "the system's files and ~/.my.cnf. --defaults-file=F reads F alone,\n"
        "--defaults-extra-file=F reads F after the others, --no-defaults reads none.\n"
        "Exit status: 0 done, 1 failed, 2 wrong usage."};
    app.name("brovan");
    // -h is the host, as in the server's usual client; help is --help.
    app.set_help_flag("--help", "Print this help and exit");
    app.set_version_flag("--version", std::string("brovan ") + BROVAN_VERSION);
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Help of every subcommand");

    ConnectionOptions options;
    std::vector<std::string> args = takePasswordOptions(argc, argv, options);
    app.add_option("-h,--host", options.host, "Server host (default: localhost)");
    app.add_option("-P,--port", options.port, "TCP port (default: 3306)");
    app.add_option("-u,--user", options.user, "Account (default: your login name)");
    app.add_option("-D,--database", options.database,
                   "Database (restore: the database the backup goes into)");
    app.add_option("-S,--socket", options.socket, "Unix socket of a local server");
    // Taken out before parsing; listed for --help.
    app.add_flag("-p,--password", options.askPassword,
                 "The password: -pSECRET, --password=SECRET, or alone to ask");

    std::vector<std::pair<CLI::App*, std::function<int()>>> runs;
    auto all = commands();
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (auto& c : all) {
        CLI::App* sub = app.add_subcommand(c.name, c.description);
        sub->set_help_flag("--help", "Print this help and exit");
        // Connection options are taken after the subcommand as well.
        sub->fallthrough();
        runs.emplace_back(sub, c.setup(*sub, options));
    }
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend() - 1);
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // --help and --version end here with 0; every other code of the parser is a usage
        // mistake.
        int code = app.exit(e);
        return code == 0 ? 0 : kUsage;
    }
    for (auto& [sub, run] : runs)
        if (sub->parsed()) return run();
    return 1;
}
