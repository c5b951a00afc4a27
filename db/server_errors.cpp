#include "db/binding/mysql_binding.h"
#include "db/error.h"
#include "db/server.h"

void TBrovanSrv::CheckError(std::optional<int> nError, std::optional<std::string> cExtra) {
    lError = false;
    bool internal = false;
    int number;
    if (!hMysql)
        number = 9039;
    else
        number = nError ? *nError : static_cast<int>(ErrorNo());
    if (number == 0) {
        if (nInternalError > 0) {
            number = nInternalError;
            internal = true;
            lError = true;
            nInternalError = 0;
        }
    } else {
        lError = true;
    }
    if (!lError) return;
    if (number == 2006 && lReConnect && !reconnecting_)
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
