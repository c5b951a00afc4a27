#include "db/binding/mysql_binding.h"
#include "db/error.h"
#include "db/server.h"

namespace {

// The server dropped the connection: 2006 when it was gone before the statement, 2013 when
// it went away during it (as after a KILL from another connection).
bool connectionLost(int number) {
    return number == 2006 || number == 2013;
}

}  // namespace

void TBrovanSrv::CheckError(std::optional<int> nError, std::optional<std::string> cExtra) {
    lError = false;
    bool internal = false;
    int number = 0;
    if (!nError && nInternalError > 0) {
        // A fault the library found itself is reported first: the connection's error
        // number may still be that of an earlier statement.
        number = nInternalError;
        nInternalError = 0;
        internal = true;
    } else if (!hMysql) {
        number = 9039;
    } else {
        number = nError ? *nError : static_cast<int>(ErrorNo());
    }
    if (number == 0) return;
    lError = true;
    if (!internal && connectionLost(number) && lReConnect && !reconnecting_)
        ReConnect();
    else if (bOnError)
        bOnError(*this, number, internal, cExtra);
    else
        BROVAN_DEFERROR(this, number, internal, cExtra);
}

std::string TBrovanSrv::ErrorTxt() const {
    return hMysql ? MYSQLERROR(hMysql) : std::string();
}

unsigned TBrovanSrv::ErrorNo() {
    lError = false;
    return MYSQLGETERRNO(hMysql);
}
