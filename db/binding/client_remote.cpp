// The library over the client library: connections reach servers elsewhere; there is no
// embedded server.
#include <mysql.h>
// After mysql.h, which gives it its types.
#include <mariadb_ctype.h>

#include "db/binding/client_library.h"
#include "db/binding/mysql_binding.h"
#include "db/error_codes.h"
#include "db/option_files.h"

namespace brovan {

namespace {

// The client library sets up its character sets on first use; escaping without a
// connection needs them too.
void initOnce() {
    static const bool ready = mysql_library_init(0, nullptr, nullptr) == 0;
    (void)ready;
}

}  // namespace

bool clientLibraryReady(std::string&) {
    initOnce();
    return true;
}

std::shared_ptr<void> clientLibraryKeepAlive() {
    return {};
}

void clientLibraryForEscaping() {
    initOnce();
}

int selectDatabase(st_mysql* mysql, const std::string& cDatabase) {
    return mysql_select_db(mysql, cDatabase.c_str());
}

unsigned charsetMaxLen(unsigned charsetNumber) {
    const MARIADB_CHARSET_INFO* cs = mariadb_get_charset_by_nr(charsetNumber);
    return cs && cs->char_maxlen > 0 ? cs->char_maxlen : 1;
}

OptionFileSettings MYSQLOPTIONFILES(const std::string& cFile, const std::string& cGroup) {
    OptionFileSettings read;
    initOnce();
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) return read;
    if (!cFile.empty()) mysql_optionsv(mysql, MYSQL_READ_DEFAULT_FILE, cFile.c_str());
    mysql_optionsv(mysql, MYSQL_READ_DEFAULT_GROUP, cGroup.c_str());
    // The client library reads its option files only when it connects: an unknown protocol
    // stops that connect right after the files were read, before anything is sent, and the
    // options stay for reading here.
    unsigned noProtocol = MYSQL_PROTOCOL_SOCKET + 100;
    mysql_optionsv(mysql, MYSQL_OPT_PROTOCOL, &noProtocol);
    mysql_real_connect(mysql, nullptr, nullptr, nullptr, nullptr, 0, nullptr,
                       CLIENT_REMEMBER_OPTIONS);
    const st_mysql_options& o = mysql->options;
    auto text = [](const char* v) -> std::optional<std::string> {
        if (v) return std::string(v);
        return std::nullopt;
    };
    read.host = text(o.host);
    read.user = text(o.user);
    read.password = text(o.password);
    read.socket = text(o.unix_socket);
    read.database = text(o.db);
    if (o.port != 0) read.port = static_cast<int>(o.port);
    mysql_close(mysql);
    return read;
}

ConnectionHandle MYSQLEMBEDDED(const std::string&, const std::vector<std::string>&,
                               const std::vector<std::string>&) {
    noteNoHandle(kNoEmbeddedError,
                 "link the program with brovan-embedded to use an embedded server");
    return nullptr;
}

}  // namespace brovan
