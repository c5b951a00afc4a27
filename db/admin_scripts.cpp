// Stored procedures and SQL scripts.
#include <algorithm>

#include "db/admin.h"
#include "db/binding/mysql_binding.h"
#include "db/internal/admin_text.h"
#include "db/internal/commit_statements.h"
#include "db/internal/sql_tokens.h"
#include "db/internal/text_util.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/registry.h"

namespace brovan {

using namespace admin;

namespace {

// "call p( 1,'x')"; nothing when there is no procedure name.
std::optional<std::string> callText(const Value& cProc, const ValueArray& aArgs,
                                    const ConnectionHandle& h) {
    if (!cProc.isText() || text::trimSpaces(cProc.text()).empty()) return std::nullopt;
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
        nInternalError = kCallArgumentsError;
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
        nInternalError = kCallArgumentsError;
        CheckError();
        return nullptr;
    }
    auto q = Query(*sql);
    drainResults(*this);
    return q;
}

bool TBrovanSrv::ExecuteScript(const std::string& cFile, MultiQryCallback bOnMultiQry) {
    nScriptKept = 0;
    if (text::trimSpaces(cFile).empty()) return Execute(cFile);  // reports 9006
    std::string script = B_READFILE(cFile);
    if (script.empty()) {
        // A missing or unreadable file is not an empty script.
        if (!readableFile(cFile)) {
            nInternalError = kFileReadError;
            CheckError(std::nullopt, cFile);
            return false;
        }
    }
    // Quoted texts end where this session's server ends them. A statement that commits by itself
    // cannot be undone with the others: it runs alone, and the statements between two such run all
    // or nothing. A failure stops the script; nScriptKept tells how many of its statements stayed.
    const std::vector<std::string> statements =
        scriptStatements(script, !MYSQLNOBACKSLASHESCAPES(hMysql));
    const int total = static_cast<int>(statements.size()) - 1;
    if (bOnMultiQry) this->bOnMultiQry = std::move(bOnMultiQry);
    const MultiQryCallback progress = this->bOnMultiQry;
    auto blank = [](const std::string& s) { return text::trimSpaces(s).empty(); };
    int done = 0;  // statements that ran and stayed
    for (size_t from = 0; from < statements.size();) {
        const bool alone = commitsByItself(statements[from]);
        size_t to = from + 1;
        while (!alone && to < statements.size() && !commitsByItself(statements[to])) ++to;
        std::vector<std::string> part(statements.begin() + static_cast<long>(from),
                                      statements.begin() + static_cast<long>(to));
        int count = static_cast<int>(
            std::count_if(part.begin(), part.end(), [&](const auto& s) { return !blank(s); }));
        if (count > 0 || statements.size() == 1) {
            int offset = static_cast<int>(from);
            bool ok = MultiQuery(part, !alone, [&progress, offset, total](int n, int) {
                if (progress) progress(offset + n, total);
            });
            this->bOnMultiQry = progress;
            if (!ok) return false;
        }
        done += count;
        nScriptKept = done;
        from = to;
    }
    return true;
}

void _EXECUTESCRIPT(std::shared_ptr<TBrovanSrv> oServer, const std::string& cFile,
                    TBrovanSrv::MultiQryCallback bOnMultiQry) {
    if (!oServer) oServer = GETSERVERDEFAULT();
    if (oServer) oServer->ExecuteScript(cFile, std::move(bOnMultiQry));
}

}  // namespace brovan
