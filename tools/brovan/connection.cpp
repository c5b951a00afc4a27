/*
 * Builds the server connection from the command line, the option files and the environment, and
 * holds the program-wide state the subcommands query. connect installs an error handler that
 * counts and prints each library error, and a SIGINT handler that sets stopAsked; reportedErrors
 * and interrupted read them back. Each setting comes from its option, then the option files, then
 * a default; the password comes from a given value, a prompt, an option file, then the
 * environment. takePasswordOptions runs before the parser and pulls out password and option-file
 * arguments, and commands and addCommand keep the static list that subcommands join at start-up.
 */
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "commands.h"
#include "db/error.h"
#include "db/option_files.h"
#include "db/server.h"

namespace brovan_tool {

namespace {

// Incremented only by the handler connect installs; before connect it stays 0.
int errors = 0;
// volatile sig_atomic_t because the SIGINT handler writes it.
volatile std::sig_atomic_t stopAsked = 0;

// Asks on the terminal with the echo off; nothing when there is no terminal.
std::optional<std::string> promptPassword() {
    // Opening /dev/tty asks on the terminal even when standard input and output are redirected.
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return std::nullopt;
    int fd = fileno(tty);
    termios saved{};
    // If the terminal's attributes cannot be read, the prompt still runs but the typed text is
    // echoed.
    bool restore = tcgetattr(fd, &saved) == 0;
    if (restore) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::fputs("Enter password: ", tty);
    std::fflush(tty);
    std::string password;
    // Reads up to a newline or end of file; an empty line gives an empty password, not nullopt.
    for (int c = std::fgetc(tty); c != EOF && c != '\n'; c = std::fgetc(tty))
        password += static_cast<char>(c);
    if (restore) tcsetattr(fd, TCSAFLUSH, &saved);
    // The newline the user typed was not echoed, so one is written to leave the prompt line.
    std::fputs("\n", tty);
    std::fclose(tty);
    return password;
}

// MYSQL_PWD as the server's clients read it, then the names of this system.
std::string passwordFromEnvironment() {
    // The first variable that is set wins, even when it is empty.
    for (const char* name : {"MYSQL_PWD", "MIREL_DB_PASSWORD", "BROVAN_PASSWORD"})
        if (const char* v = std::getenv(name)) return v;
    return {};
}

// What the user reads: the library's own errors without the words "Internal Error".
std::string errorText(const brovan::ErrorRecord& r) {
    if (r.subsystem != "TBROVAN") return brovan::errorRecordText(r);
    std::string d = r.description;
    const std::string prefix = "Internal Error:";
    // rfind at position 0 tests only for the prefix; the space after the colon stays, so "Internal
    // Error: bad key" becomes " bad key (error N)".
    if (d.rfind(prefix, 0) == 0) d.erase(0, prefix.size());
    std::string text = d + " (error " + std::to_string(r.subcode) + ")";
    if (!r.operation.empty()) text += ": " + r.operation;
    return text;
}

bool readable(const std::string& file) {
    std::FILE* f = std::fopen(file.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The option files' settings, as the server's own clients read them; null after writing
// why to standard error (a file named on the command line that cannot be read).
std::optional<brovan::OptionFileSettings> optionFiles(const ConnectionOptions& o) {
    const std::string group = "brovan";
    if (o.noDefaults) return brovan::OptionFileSettings{};
    // Named files are checked for reading first, so that an unreadable one ends connect with a
    // message.
    for (const std::string* named : {&o.defaultsFile, &o.defaultsExtraFile})
        if (!named->empty() && !readable(*named)) {
            std::fprintf(stderr, "brovan: cannot read the option file %s\n", named->c_str());
            return std::nullopt;
        }
    // --defaults-file wins over --defaults-extra-file: the extra file is not read at all then.
    if (!o.defaultsFile.empty()) return brovan::MYSQLOPTIONFILES(o.defaultsFile, group);
    brovan::OptionFileSettings read = brovan::MYSQLOPTIONFILES({}, group);
    if (!o.defaultsExtraFile.empty()) {
        brovan::OptionFileSettings extra = brovan::MYSQLOPTIONFILES(o.defaultsExtraFile, group);
        // Each setting the extra file gives replaces the usual files' one; settings it leaves out
        // keep theirs.
        auto over = [](auto& to, auto& from) {
            if (from) to = std::move(from);
        };
        over(read.host, extra.host);
        over(read.user, extra.user);
        over(read.password, extra.password);
        over(read.socket, extra.socket);
        over(read.database, extra.database);
        over(read.port, extra.port);
    }
    return read;
}

}  // namespace

int reportedErrors() {
    return errors;
}

bool interrupted() {
    return stopAsked != 0;
}

std::shared_ptr<brovan::TBrovanSrv> connect(const ConnectionOptions& o) {
    // Set before any other library call, so errors from reading the files and connecting are
    // counted too.
    brovan::setErrorHandler([](const brovan::ErrorRecord& r) {
        ++errors;
        std::fprintf(stderr, "brovan: %s\n", errorText(r).c_str());
    });
    // The handler only sets the flag; operations see it through interrupted() at their next
    // progress call.
    std::signal(SIGINT, [](int) { stopAsked = 1; });
    auto files = optionFiles(o);
    if (!files) return nullptr;
    std::string password;
    if (o.password) {
        password = *o.password;
    } else if (o.askPassword) {
        auto typed = promptPassword();
        if (!typed) {
            std::fprintf(stderr, "brovan: -p needs a terminal to ask the password on\n");
            return nullptr;
        }
        password = *typed;
    } else if (files->password) {
        password = *files->password;
    } else {
        password = passwordFromEnvironment();
    }
    auto given = [](const std::string& option, const std::optional<std::string>& file) {
        // An empty option counts as not given, so an empty -h still falls back to the file's host.
        return !option.empty() ? option : file.value_or(std::string());
    };
    std::string host = given(o.host, files->host);
    std::string socket = given(o.socket, files->socket);
    if (!socket.empty()) {
        // The client library takes the socket from here when the host is the local one.
        ::setenv("MYSQL_UNIX_PORT", socket.c_str(), 1);
    }
    // The default applies after the socket is exported, so a socket alone reaches a local server
    // under localhost.
    if (host.empty()) host = "localhost";
    std::string user = given(o.user, files->user);
    if (user.empty())
        if (const char* u = std::getenv("USER")) user = u;
    std::string database = given(o.database, files->database);
    // Example: no -P and port=3307 in a file gives 3307; neither gives 3306.
    int port = o.port.value_or(files->port.value_or(3306));
    auto srv = brovan::TBrovanSrv::New(host, user, password, port, 131072, database, {}, "brovan");
    if (srv->lError) return nullptr;
    return srv;
}

std::vector<std::string> takePasswordOptions(int argc, char** argv, ConnectionOptions& o) {
    std::vector<std::string> rest;
    bool onCommandLine = false;
    // Overwrites the password in argv in place after the option name, so process listings show x's
    // of the same length.
    auto wipe = [](char* arg, size_t from) {
        for (char* c = arg + from; *c; ++c) *c = 'x';
    };
    if (argc > 0) rest.emplace_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // After --, nothing is taken out, even an argument that looks like -p; the -- itself is
        // kept for the parser.
        if (a == "--") {  // the rest are not options
            for (; i < argc; ++i) rest.emplace_back(argv[i]);
            break;
        }
        if (a == "-p" || a == "--password") {
            o.askPassword = true;
        } else if (a.rfind("--password=", 0) == 0) {
            // 11 is the length of "--password="; 16 and 22 below are those of the two option-file
            // prefixes.
            o.password = a.substr(11);
            wipe(argv[i], 11);
            onCommandLine = true;
        } else if (a.rfind("--defaults-file=", 0) == 0) {
            o.defaultsFile = a.substr(16);
        } else if (a.rfind("--defaults-extra-file=", 0) == 0) {
            o.defaultsExtraFile = a.substr(22);
        } else if (a == "--no-defaults") {
            o.noDefaults = true;
        } else if (a.size() > 2 && a.rfind("-p", 0) == 0) {
            o.password = a.substr(2);
            wipe(argv[i], 2);
            onCommandLine = true;
        } else {
            rest.push_back(std::move(a));
        }
    }
    if (onCommandLine)
        std::fprintf(stderr,
                     "brovan: [Warning] Using a password on the command line interface can be "
                     "insecure.\n");
    return rest;
}

std::vector<Command>& commands() {
    // A function-local static, so registrations from other files' static initialisers find it
    // built whatever the order of initialisation.
    static std::vector<Command> all;
    return all;
}

bool addCommand(Command command) {
    commands().push_back(std::move(command));
    // Always true: the value only exists so that registration can sit in a namespace-scope
    // initialiser.
    return true;
}

}  // namespace brovan_tool
