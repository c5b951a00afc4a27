// Stored procedures and SQL scripts.
#include "db/admin.h"
#include "db/admin_text.h"
#include "db/binding/mysql_binding.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/sql_tokens.h"

namespace brovan {

using namespace admin;

namespace {

// "call p( 1,'x')"; nothing when there is no procedure name.
std::optional<std::string> callText(const Value& cProc, const ValueArray& aArgs,
                                    const ConnectionHandle& h) {
    if (!cProc.isText() || trimmed(cProc.text()).empty()) return std::nullopt;
    std::string sql = "call " + qualifiedName(cProc.text()) + "( ";
    for (const Value& arg : aArgs) sql += CLIPVALUE2SQL(arg, std::nullopt, true, false, h) + ",";
    sql.pop_back();
    return sql + ")";
}

}  // namespace

// Reads and drops what is left of a multi-result answer: the result sets a procedure
// gives and its final status. Left unread, they would refuse the next statement.
static void drainResults(TBrovanSrv& s) {
    for (;;) {
        int n = s.NextResult();
        if (n < 0) return;
        if (n > 0) {
            s.CheckError();
            return;
        }
        MYSQLSTORERESULT(s.hMysql);
    }
}

bool TBrovanSrv::Call(const Value& cProc, const ValueArray& aArgs) {
    auto sql = callText(cProc, aArgs, hMysql);
    if (!sql) {
        nInternalError = 9045;
        CheckError();
        return false;
    }
    lError = false;
    bool ok = SqlQuery(*sql);
    if (ok) {
        MYSQLSTORERESULT(hMysql);  // a first result set of the procedure, if any
        drainResults(*this);
    }
    return ok && !lError;
}

std::shared_ptr<TBrovanQry> TBrovanSrv::ReturnCall(const Value& cProc, const ValueArray& aArgs) {
    auto sql = callText(cProc, aArgs, hMysql);
    if (!sql) {
        nInternalError = 9045;
        CheckError();
        return nullptr;
    }
    auto q = Query(*sql);
    drainResults(*this);
    return q;
}

bool TBrovanSrv::ExecuteScript(const std::string& cFile, MultiQryCallback bOnMultiQry) {
    if (trimmed(cFile).empty()) return Execute(cFile);  // reports 9006
    std::string script = B_READFILE(cFile);
    if (script.empty()) {
        // A missing or unreadable file is not an empty script.
        if (!readableFile(cFile)) {
            nInternalError = 9047;
            CheckError(std::nullopt, cFile);
            return false;
        }
    }
    // Quoted texts end where this session's server ends them.
    return MultiQuery(scriptStatements(script, !MYSQLNOBACKSLASHESCAPES(hMysql)), true,
                      std::move(bOnMultiQry));
}

void _EXECUTESCRIPT(std::shared_ptr<TBrovanSrv> oServer, const std::string& cFile,
                    TBrovanSrv::MultiQryCallback bOnMultiQry) {
    if (!oServer) oServer = GETSERVERDEFAULT();
    if (oServer) oServer->ExecuteScript(cFile, std::move(bOnMultiQry));
}

}  // namespace brovan
