// How many rows the last write touched.
#include <cstdlib>
#include <string>

#include "db/binding/handles.h"
#include "db/binding/mysql_binding.h"
#include "db/server.h"

namespace brovan {

long long TBrovanSrv::MatchedRows() {
    // Taken when the statement ran: a reconnect, a retry or a re-run query since does not
    // change it.
    return hMysql ? matchedRows_ : -1;
}

long long TBrovanSrv::countRows() const {
    if (!hMysql || !hMysql->get()) return -1;
    // The server counts an UPDATE's rows as "Rows matched: n  Changed: m  Warnings: w";
    // the affected count alone would be 0 for a row written with the values it had.
    static const std::string kMatched = "Rows matched:";
    const std::string info = MYSQLINFO(hMysql);
    if (info.starts_with(kMatched))
        return std::strtoll(info.c_str() + kMatched.size(), nullptr, 10);
    return MYSQLAFFECTEDROWS(hMysql);
}

}  // namespace brovan
