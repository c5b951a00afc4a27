#include "db/binding/mysql_binding.h"
#include "db/error.h"
#include "db/secrets.h"
#include "db/server.h"

namespace brovan {

namespace {

// The server dropped the connection: 2006 when it was gone before the statement, 2013 when
// it went away during it (as after a KILL from another connection).
bool connectionLost(int number) {
    return number == kServerGoneError || number == kServerLostError;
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
    } else if (!hMysql && noHandle_.nInternal != kNoConnectionError) {
        // No connection, for a reason the library knows (the embedded server's).
        number = noHandle_.nInternal;
        internal = true;
        if (!cExtra) cExtra = noHandle_.cText;
    } else if (!hMysql) {
        number = kNoConnectionError;
    } else {
        number = nError ? *nError : static_cast<int>(ErrorNo());
    }
    if (number == 0) return;
    lError = true;
    bool lost = !internal && connectionLost(number);
    if (lost) noteLoss();
    // What was sent may or may not have run: the caller is told, and the connection is
    // replaced for what follows (unless the report ended the operation).
    report(number, internal, cExtra);
    if (lost && lReConnect && !connecting_) ReConnect();
}

void TBrovanSrv::report(int nError, bool lInternal, const std::optional<std::string>& cExtra) {
    if (!lInternal && holdBack_ != 0 && nError == holdBack_) {
        heldBack_ = true;
        return;
    }
    std::optional<std::string> extra;
    if (cExtra) extra = maskSecrets(*cExtra).text;
    lastReport_ = {nError, lInternal, lInternal ? BRV_GETERROTEXT(nError) : ErrorTxt()};
    if (bOnError)
        bOnError(*this, nError, lInternal, extra);
    else
        BROVAN_DEFERROR(this, nError, lInternal, extra);
}

std::string TBrovanSrv::ErrorTxt() const {
    // The server's text may quote the statement.
    return hMysql ? scrubSecrets(MYSQLERROR(hMysql), lastStatement_) : std::string();
}

unsigned TBrovanSrv::ErrorNo() {
    lError = false;
    return MYSQLGETERRNO(hMysql);
}

}  // namespace brovan
