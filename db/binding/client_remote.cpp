// The library over the client library: connections reach servers elsewhere; there is no
// embedded server.
#include <mysql.h>
// After mysql.h, which gives it its types.
#include <mariadb_ctype.h>

#include "db/binding/client_library.h"
#include "db/binding/mysql_binding.h"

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

ConnectionHandle MYSQLEMBEDDED(const std::string&, const std::vector<std::string>&,
                               const std::vector<std::string>&) {
    noteNoHandle(9050, "link the program with brovan-embedded to use an embedded server");
    return nullptr;
}

}  // namespace brovan
