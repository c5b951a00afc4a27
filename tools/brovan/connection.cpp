#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "commands.h"
#include "db/error.h"
#include "db/server.h"

namespace brovan_tool {

namespace {

int errors = 0;
volatile std::sig_atomic_t stopAsked = 0;

// Asks on the terminal with the echo off; nothing when there is no terminal.
std::optional<std::string> promptPassword() {
    std::FILE* tty = std::fopen("/dev/tty", "r+");
    if (!tty) return std::nullopt;
    int fd = fileno(tty);
    termios saved{};
    bool restore = tcgetattr(fd, &saved) == 0;
    if (restore) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    std::fputs("Enter password: ", tty);
    std::fflush(tty);
    std::string password;
    for (int c = std::fgetc(tty); c != EOF && c != '\n'; c = std::fgetc(tty))
        password += static_cast<char>(c);
    if (restore) tcsetattr(fd, TCSAFLUSH, &saved);
    std::fputs("\n", tty);
    std::fclose(tty);
    return password;
}

std::string passwordFromEnvironment() {
    for (const char* name : {"MIREL_DB_PASSWORD", "BROVAN_PASSWORD"})
        if (const char* v = std::getenv(name)) return v;
    return {};
}

}  // namespace

int reportedErrors() {
    return errors;
}

bool interrupted() {
    return stopAsked != 0;
}

std::shared_ptr<brovan::TBrovanSrv> connect(const ConnectionOptions& o) {
    brovan::setErrorHandler([](const brovan::ErrorRecord& r) {
        ++errors;
        std::fprintf(stderr, "brovan: %s\n", brovan::errorRecordText(r).c_str());
    });
    std::signal(SIGINT, [](int) { stopAsked = 1; });
    std::string password;
    if (o.askPassword) {
        auto typed = promptPassword();
        if (!typed) {
            std::fprintf(stderr, "brovan: -p needs a terminal to ask the password on\n");
            return nullptr;
        }
        password = *typed;
    } else {
        password = passwordFromEnvironment();
    }
    std::string host = o.host;
    if (!o.socket.empty()) {
        // The client library takes the socket from here when the host is the local one.
        ::setenv("MYSQL_UNIX_PORT", o.socket.c_str(), 1);
        if (host.empty()) host = "localhost";
    }
    if (host.empty()) host = "localhost";
    std::string user = o.user;
    if (user.empty())
        if (const char* u = std::getenv("USER")) user = u;
    auto srv =
        brovan::TBrovanSrv::New(host, user, password, o.port, 131072, o.database, {}, "brovan");
    if (srv->lError) return nullptr;
    return srv;
}

std::vector<Command>& commands() {
    static std::vector<Command> all;
    return all;
}

bool addCommand(Command command) {
    commands().push_back(std::move(command));
    return true;
}

}  // namespace brovan_tool
