// How many rows the last write touched.
#include <mysql.h>

#include <cstdlib>
#include <cstring>

#include "db/server.h"

namespace brovan {

long long TBrovanSrv::MatchedRows() {
    // Taken when the statement ran: a reconnect, a retry or a re-run query since does not
    // change it.
    return hMysql ? matchedRows_ : -1;
}

long long TBrovanSrv::countRows() const {
    if (!hMysql || !hMysql->get()) return -1;
    MYSQL* mysql = hMysql->get();
    // The server counts an UPDATE's rows as "Rows matched: n  Changed: m  Warnings: w";
    // the affected count alone would be 0 for a row written with the values it had.
    if (const char* info = mysql_info(mysql)) {
        static const char kMatched[] = "Rows matched:";
        if (std::strncmp(info, kMatched, sizeof kMatched - 1) == 0)
            return std::strtoll(info + sizeof kMatched - 1, nullptr, 10);
    }
    const my_ulonglong n = mysql_affected_rows(mysql);
    return n == static_cast<my_ulonglong>(-1) ? -1 : static_cast<long long>(n);
}

}  // namespace brovan
