// The library over the embedded server: the server runs inside this process. Connections
// to servers elsewhere work too, but only once it runs: the embedded server's client
// starts the server on the machine's own option files at its first connection otherwise.
#include <mysql.h>
// The server's own headers, for its character sets, in the order they need.
#include <my_global.h>
// (my_sys.h needs my_global.h)
#include <my_sys.h>
// (m_ctype.h needs both)
#include <m_ctype.h>

#include <filesystem>
#include <string_view>
#include <utility>

#include "db/binding/client_library.h"
#include "db/binding/mysql_binding.h"
#include "db/error_codes.h"
#include "db/option_files.h"

#ifndef BROVAN_EMBEDDED_MESSAGES_DIR
#define BROVAN_EMBEDDED_MESSAGES_DIR "/usr/share/mysql"
#endif

namespace brovan {

namespace {

// The server once started: it ends (mysql_server_end) when the process ends and its last
// connection is closed, whichever comes later. The argument lists stay with it, since the
// server may keep pointers into them.
class EmbeddedServer {
public:
    EmbeddedServer(std::vector<std::string> args, std::vector<std::string> groups)
        : args_(std::move(args)), groups_(std::move(groups)) {
        for (auto& a : args_) argv_.push_back(a.data());
        argv_.push_back(nullptr);
        for (auto& g : groups_) groupv_.push_back(g.data());
        groupv_.push_back(nullptr);
    }
    ~EmbeddedServer() {
        if (started_) mysql_server_end();
    }
    EmbeddedServer(const EmbeddedServer&) = delete;
    EmbeddedServer& operator=(const EmbeddedServer&) = delete;

    bool start() {
        started_ = mysql_server_init(static_cast<int>(args_.size()), argv_.data(),
                                     groups_.empty() ? nullptr : groupv_.data()) == 0;
        return started_;
    }

private:
    std::vector<std::string> args_;
    std::vector<std::string> groups_;
    std::vector<char*> argv_;
    std::vector<char*> groupv_;
    bool started_ = false;
};

enum class State { NotStarted, Running, Failed };

struct Process {
    State state = State::NotStarted;
    std::vector<std::string> args;    // as the caller gave them
    std::vector<std::string> groups;  // as the caller gave them
    std::shared_ptr<EmbeddedServer> server;
};

Process& process() {
    static Process p;
    return p;
}

// "--lc_messages_dir=x" and "--lc-messages-dir=x" name the same option.
std::string optionName(std::string_view arg) {
    std::string name(arg.substr(0, arg.find('=')));
    for (char& c : name)
        if (c == '_') c = '-';
    return name;
}

// The data folder the arguments name, or empty.
std::string dataFolder(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string name = optionName(a);
        bool next = i + 1 < args.size();
        if (name == "--datadir") {
            if (a.find('=') != std::string::npos) return a.substr(a.find('=') + 1);
            if (next) return args[i + 1];
        } else if (a.starts_with("-h") && !a.starts_with("--")) {
            if (a.size() > 2) return a.substr(2);
            if (next) return args[i + 1];
        }
    }
    return {};
}

bool namesMessagesFolder(const std::vector<std::string>& args) {
    for (const auto& a : args) {
        std::string name = optionName(a);
        if (name == "--lc-messages-dir" || name == "--language") return true;
    }
    return false;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_directory(path, ec);
}

// The running server, started now if need be; none (with why) when it cannot serve these
// arguments.
std::shared_ptr<EmbeddedServer> serverFor(const std::vector<std::string>& args,
                                          const std::vector<std::string>& groups,
                                          std::string& why) {
    Process& p = process();
    switch (p.state) {
        case State::Running:
            if (args == p.args && groups == p.groups) return p.server;
            why =
                "the embedded server already runs with other arguments; it cannot start "
                "twice in one process";
            return nullptr;
        case State::Failed:
            why =
                "the embedded server did not start earlier in this process (see its "
                "messages); it cannot be started again";
            return nullptr;
        case State::NotStarted:
            break;
    }
    // The faults found here leave the server unstarted, so that it can still start.
    std::string data = dataFolder(args);
    if (data.empty()) {
        why = "no data folder given to the embedded server (--datadir=FOLDER)";
        return nullptr;
    }
    if (!isFolder(data)) {
        why = "the embedded server's data folder does not exist: " + data;
        return nullptr;
    }
    std::vector<std::string> full{"brovan", "--no-defaults"};
    for (const auto& a : args)
        if (a != "--no-defaults") full.push_back(a);
    if (!namesMessagesFolder(args)) {
        if (!isFolder(BROVAN_EMBEDDED_MESSAGES_DIR)) {
            why = std::string("the embedded server's messages folder does not exist: ") +
                  BROVAN_EMBEDDED_MESSAGES_DIR + " (give --lc-messages-dir=FOLDER)";
            return nullptr;
        }
        full.push_back(std::string("--lc-messages-dir=") + BROVAN_EMBEDDED_MESSAGES_DIR);
    }
    auto server = std::make_shared<EmbeddedServer>(std::move(full), groups);
    if (!server->start()) {
        p.state = State::Failed;
        why =
            "the embedded server did not start (see its messages); it cannot be started "
            "again in this process";
        return nullptr;
    }
    p.state = State::Running;
    p.args = args;
    p.groups = groups;
    p.server = server;
    return server;
}

}  // namespace

bool clientLibraryReady(std::string& why) {
    switch (process().state) {
        case State::Running:
            return true;
        case State::Failed:
            why = "the embedded server did not start, and without it no connection can be made";
            return false;
        case State::NotStarted:
            break;
    }
    why =
        "start the embedded server first (Embedded): before it runs, a connection would "
        "start it on the machine's own settings";
    return false;
}

std::shared_ptr<void> clientLibraryKeepAlive() {
    return process().server;
}

void clientLibraryForEscaping() {}  // escaping needs no set-up here

int selectDatabase(st_mysql* mysql, const std::string& cDatabase) {
    // mysql_select_db of the embedded server fails without an error number; the
    // statement reports as every statement does.
    std::string sql = "USE `";
    for (char c : cDatabase) {
        if (c == '`') sql += '`';
        sql += c;
    }
    sql += '`';
    return mysql_real_query(mysql, sql.data(), sql.size());
}

unsigned charsetMaxLen(unsigned charsetNumber) {
    CHARSET_INFO* cs = get_charset(charsetNumber, MYF(0));
    return cs && cs->mbmaxlen > 0 ? cs->mbmaxlen : 1;
}

ConnectionHandle MYSQLEMBEDDED(const std::string& cDatabase, const std::vector<std::string>& aArgs,
                               const std::vector<std::string>& aGroups) {
    noteNoHandle(kNoConnectionError, {});
    std::string why;
    auto server = serverFor(aArgs, aGroups, why);
    if (!server) {
        noteNoHandle(kEmbeddedUnavailableError, std::move(why));
        return nullptr;
    }
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) return nullptr;
    auto handle = std::make_shared<Connection>(mysql, server, true);
    mysql_options(mysql, MYSQL_OPT_USE_EMBEDDED_CONNECTION, nullptr);
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // The in-process connect fails on an unknown database without an error number: the
    // database is chosen afterwards, which the server refuses as a remote one would (the
    // handle then carries its error). The server stays up for the next try.
    if (!mysql_real_connect(mysql, nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0)) {
        if (mysql_errno(mysql) != 0) return handle;
        noteNoHandle(kEmbeddedUnavailableError, "the embedded server refused the connection");
        return nullptr;
    }
    if (!cDatabase.empty()) selectDatabase(mysql, cDatabase);
    return handle;
}

// The embedded server reads no option files.
OptionFileSettings MYSQLOPTIONFILES(const std::string&, const std::string&) {
    return {};
}

}  // namespace brovan
