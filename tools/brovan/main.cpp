// brovan: backup, restore and the library's other operations from the shell.
#include <algorithm>

#include "commands.h"

int main(int argc, char** argv) {
    using namespace brovan_tool;
    CLI::App app{
        "Database operations of the brovan library from the shell.\n"
        "The password comes from -p (asked on the terminal) or from the environment\n"
        "variable MIREL_DB_PASSWORD or BROVAN_PASSWORD; never on the command line."};
    app.name("brovan");
    // -h is the host, as in the server's usual client; help is --help.
    app.set_help_flag("--help", "Print this help and exit");
    app.require_subcommand(1);
    app.set_help_all_flag("--help-all", "Help of every subcommand");

    ConnectionOptions options;
    app.add_option("-h,--host", options.host, "Server host (default: localhost)");
    app.add_option("-P,--port", options.port, "TCP port")->capture_default_str();
    app.add_option("-u,--user", options.user, "Account (default: your login name)");
    app.add_option("-D,--database", options.database, "Database");
    app.add_option("-S,--socket", options.socket, "Unix socket of a local server");
    app.add_flag("-p,--password", options.askPassword, "Ask for the password on the terminal");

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
    CLI11_PARSE(app, argc, argv);
    for (auto& [sub, run] : runs)
        if (sub->parsed()) return run();
    return 1;
}
