#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brovan {
class TBrovanSrv;
}

namespace brovan_tool {

// Where and how to connect, as the options give it.
struct ConnectionOptions {
    std::string host;
    std::optional<int> port;  // 3306 when neither the options nor an option file give one
    std::string user;
    std::string database;
    std::string socket;
    bool askPassword = false;             // -p or --password without a value: ask
    std::optional<std::string> password;  // -pSECRET, --password=SECRET
    std::string defaultsFile;             // --defaults-file=F: the only option file read
    std::string defaultsExtraFile;        // --defaults-extra-file=F: read after the usual ones
    bool noDefaults = false;              // --no-defaults: no option file at all
};

// Takes the password options out of the arguments, as the server's own clients read them:
// -pSECRET and --password=SECRET give it (the text is wiped from the process's arguments,
// with a warning), -p and --password alone ask for it. The option-file options are taken
// out too. The rest is left for the parser.
std::vector<std::string> takePasswordOptions(int argc, char** argv, ConnectionOptions& options);

// Opens the connection; null after writing the error to standard error. Each setting comes
// from the command line, else from the option files ([client], [client-server],
// [client-mariadb] and [brovan] of the system's files and ~/.my.cnf, or of the files the
// options name), else its default; the password last from the environment.
std::shared_ptr<brovan::TBrovanSrv> connect(const ConnectionOptions& options);
// The errors the library reported since the start (each written to standard error).
int reportedErrors();
// Set by Ctrl-C: a running operation is asked to stop at its next progress call.
bool interrupted();

// A subcommand: adds its options to its parser and gives the function that runs it after
// parsing (its result is the exit status). The options live as long as the program.
struct Command {
    std::string name;
    std::string description;
    std::function<std::function<int()>(CLI::App& sub, const ConnectionOptions& options)> setup;
};
std::vector<Command>& commands();
// Registers a command at start-up: `const bool registered = addCommand({...});`.
bool addCommand(Command command);

}  // namespace brovan_tool
