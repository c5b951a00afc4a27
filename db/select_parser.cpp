#include <string>
#include <vector>

#include "db/internal/sql_tokens.h"
#include "db/query.h"

namespace brovan {

// Recovers the clauses of a SELECT text. Keywords count only outside quotes, backquotes,
// comments and parentheses, so a subquery or a quoted text never starts a clause, and
// every clause is kept as written (a LIMIT too). The column list is always replaced; other
// clauses fill only fields that are still empty.
void TBrovanQry::BuildDatas(std::optional<std::string> text) {
    const SelectClauses c = parseSelect(text.value_or(cQuery));
    if (!text || *text == cQuery) parsed_ = c.complete;
    // What the clauses cannot carry is left alone: a rebuild would change its meaning, and
    // a table taken from it could receive the edits of another.
    if (!c.complete) return;
    aColumns = c.columns;
    if (aTables.empty()) aTables = c.tables;
    if (cWhere.empty()) cWhere = c.where;
    if (cGroup.empty()) cGroup = c.group;
    if (cHaving.empty()) cHaving = c.having;
    if (cOrder.empty()) cOrder = c.order;
    if (cLimit.empty()) cLimit = c.limit;
}

}  // namespace brovan
