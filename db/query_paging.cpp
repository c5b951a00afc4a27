#include <algorithm>

#include "db/binding/mysql_binding.h"
#include "db/builders.h"
#include "db/internal/clause_fence.h"
#include "db/internal/sql_tokens.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"

namespace brovan {

namespace {

bool startsWithDistinct(const std::vector<std::string>& columns) {
    if (columns.empty()) return false;
    std::vector<SqlToken> t = sqlTokens(columns[0]);
    if (t.empty() || t[0].kind != SqlTokenKind::Word) return false;
    std::string w = lowerAscii(columns[0].substr(t[0].begin, t[0].end - t[0].begin));
    return w == "distinct" || w == "distinctrow";
}

// A clause as it goes before more text (see fencedClause); one that cannot be fenced goes
// as it is, and the server reads it as it reads it alone.
std::string fenced(const std::string& clause) {
    return fencedClause(clause).value_or(clause);
}

// The items of an ORDER BY list that are plain column names, lower case.
std::vector<std::string> plainOrderItems(std::string_view order) {
    std::vector<std::string> names;
    int depth = 0;
    size_t start = 0;
    auto take = [&](size_t end) {
        std::string_view item = order.substr(start, end - start);
        if (auto name = plainOrderColumn(item)) names.push_back(*name);
    };
    for (const SqlToken& t : sqlTokens(order)) {
        if (t.kind != SqlTokenKind::Symbol) continue;
        char c = order[t.begin];
        if (c == '(') ++depth;
        if (c == ')') --depth;
        if (c == ',' && depth == 0) {
            take(t.begin);
            start = t.end;
        }
    }
    take(order.size());
    return names;
}

// What a column of the single table of a FROM entry is qualified with: its alias, or the
// table as written.
std::string tableQualifier(std::string_view entry, const std::string& table) {
    std::vector<SqlToken> t = sqlTokens(entry);
    std::erase_if(t, [](const SqlToken& k) { return k.kind == SqlTokenKind::Comment; });
    size_t nameTokens = t.size() >= 3 && entry[t[1].begin] == '.' ? 3 : 1;
    if (t.size() <= nameTokens) return table;
    return std::string(entry.substr(t.back().begin, t.back().end - t.back().begin));
}

}  // namespace

std::string TBrovanQry::BuildQuery(std::vector<std::string> columns,
                                   std::vector<std::string> tables, std::string where,
                                   std::string group, std::string having, std::string order,
                                   std::string limit, bool lWithRollUp) {
    aColumns = std::move(columns);
    aTables = std::move(tables);
    cWhere = std::move(where);
    cGroup = std::move(group);
    cHaving = std::move(having);
    cOrder = std::move(order);
    cLimit = std::move(limit);
    return composedStatement(lWithRollUp);
}

std::string TBrovanQry::composedStatement(bool lWithRollUp) const {
    // Names and texts go back as written: lower-casing them would change quoted texts and
    // the names of tables on servers that tell their case apart.
    std::string group = fenced(cGroup);
    if (lWithRollUp && !cGroup.empty()) group += " WITH ROLLUP";
    return buildSelect(aColumns, aTables, fenced(cWhere), group, fenced(cHaving), pageOrder(),
                       fenced(cLimit));
}

std::string TBrovanQry::pageOrder() const {
    std::string order = fenced(cOrder);
    if (!lPagination || pageKey_.empty()) return order;
    // Rows that tie on the order come in any order, and in another one for another LIMIT.
    std::vector<std::string> ordered = plainOrderItems(cOrder);
    for (const auto& [name, qualified] : pageKey_) {
        if (std::find(ordered.begin(), ordered.end(), name) != ordered.end()) continue;
        order += (order.empty() ? "" : ", ") + qualified;
    }
    return order;
}

void TBrovanQry::findPageKey() {
    pageKey_.clear();
    auto table = editTable();
    if (!parsed_ || !table || !cGroup.empty() || !cHaving.empty() || startsWithDistinct(aColumns))
        return;
    auto keys = oServer->Query("SHOW KEYS FROM " + *table + " WHERE Key_name = 'PRIMARY'");
    if (!keys) return;
    const std::string qualifier = tableQualifier(aTables[0], *table);
    std::vector<std::pair<long long, std::string>> columns;
    for (keys->GoTop(); !keys->Eof(); keys->Skip()) {
        std::string name = keys->GetText("Column_name");
        name.erase(name.find_last_not_of(' ') + 1);  // read padded; a name never ends in one
        columns.emplace_back(keys->GetInt("Seq_in_index"), name);
    }
    keys->End();
    std::sort(columns.begin(), columns.end());
    for (const auto& [seq, name] : columns)
        pageKey_.emplace_back(lowerAscii(name), qualifier + "." + quotedName(name));
}

std::string TBrovanQry::Refresh(bool lBuildDatas) {
    if (parsed_) cQuery = composedStatement();
    ResultHandle before = hResult;
    LoadQuery(lBuildDatas);
    // The current page, when the limit is the page's: the next page can start from it.
    if (lPagination && parsed_ && hResult && hResult != before &&
        cLimit == std::to_string(nCurrentLimit) + "," + std::to_string(nPageStep)) {
        pageResult_ = hResult;
        pageOffset_ = nCurrentLimit;
    }
    return cQuery;
}

std::string TBrovanQry::SetNewFilter(int nClause, const Value& xValue, bool lRefresh) {
    std::string* clause = nClause == kWhere    ? &cWhere
                          : nClause == kGroup  ? &cGroup
                          : nClause == kHaving ? &cHaving
                          : nClause == kOrder  ? &cOrder
                          : nClause == kLimit  ? &cLimit
                                               : nullptr;
    if (!clause) return {};
    std::string previous = *clause;
    std::string text = previous;
    if (nClause == kLimit) {
        if (xValue.isText())
            text = xValue.text();
        else if (xValue.isNumber())
            text = xValue.number().toText();
    } else {
        text = xValue.isNone() ? std::string() : xValue.toText();
    }
    // A statement its clauses cannot carry (UNION, FOR UPDATE, ...) would be rebuilt as
    // another one: it stays as it is.
    if (!parsed_ && !cQuery.empty()) {
        report(kClauseRefusedError, cQuery);
        return previous;
    }
    // A clause that would swallow the text after it (an open quote or comment).
    if (!fencedClause(text)) {
        report(kClauseReachError, text);
        return previous;
    }
    *clause = text;
    if (!bOnNewFilter || bOnNewFilter(*this, nClause)) {
        cQuery = BuildQuery(aColumns, aTables, cWhere, cGroup, cHaving, cOrder, cLimit);
        parsed_ = true;
    } else {
        BuildDatas(cQuery);
    }
    if (lRefresh) LoadQuery(false);
    return previous;
}

long long TBrovanSrv::GetRowsFromQry(const std::shared_ptr<TBrovanQry>& q) {
    if (!q) {
        nInternalError = kMissingQueryError;
        CheckError();
        return 0;
    }
    std::string sql;
    if (!q->cGroup.empty() || !q->cHaving.empty() || startsWithDistinct(q->aColumns)) {
        // One row per group or distinct row: those are counted, not the rows under them.
        sql = "SELECT COUNT(*) FROM (" +
              buildSelect(q->aColumns, q->aTables, fenced(q->cWhere), fenced(q->cGroup),
                          fenced(q->cHaving), {}, {}) +
              ") AS brovan_rows";
    } else {
        sql = buildSelect({"count(*)"}, q->aTables, fenced(q->cWhere), {}, {}, {}, {});
    }
    auto count = Query(sql);
    if (!count) return 0;
    long long n = count->RecCount() > 0 ? count->FieldGet(1).toInt() : 0;
    count->End();
    return n;
}

void TBrovanQry::countRows() {
    nTotalRows = oServer->GetRowsFromQry(shared_from_this());
    nMaxPages = nPageStep > 0 ? nTotalRows / nPageStep + (nTotalRows % nPageStep ? 1 : 0) : 0;
}

void TBrovanQry::SetPages(long long nStep) {
    lPagination = true;
    nPageStep = std::max(1LL, nStep);
    nCurrentLimit = 0;
    nCurrentPage = 1;
    findPageKey();
    countRows();
    SetLimit("0," + std::to_string(nPageStep), false);
    pageResult_.reset();
}

namespace {
enum Direction { kJump = 0, kNext = 1, kPrev = -1, kLast = 2 };
}

void TBrovanQry::NextPage(long long nSkip, bool lRefresh) {
    if (!lPagination) return;
    countRows();
    long long from = nCurrentLimit;
    if (nCurrentPage + nSkip < nMaxPages) {
        nCurrentLimit += nPageStep * nSkip;
        nCurrentPage += nSkip;
    } else {
        // The last page holds what is left after the pages before it.
        nCurrentLimit = std::max(nMaxPages - 1, 0LL) * nPageStep;
        nCurrentPage = std::max(nMaxPages, 1LL);
    }
    int direction = nCurrentLimit == from + nPageStep ? kNext : kJump;
    if (nCurrentPage == nMaxPages) direction = kLast;
    loadPage(lRefresh, direction);
    if (lRefresh && bOnChangePage) bOnChangePage(false);
}

void TBrovanQry::PrevPage(long long nSkip, bool lRefresh) {
    if (!lPagination) return;
    countRows();
    long long from = nCurrentLimit;
    if (nCurrentPage - nSkip > 0) {
        nCurrentLimit = std::max(nCurrentLimit - nPageStep * nSkip, 0LL);
        nCurrentPage = std::max(nCurrentPage - nSkip, 1LL);
    } else {
        nCurrentLimit = 0;
        nCurrentPage = 1;
    }
    loadPage(lRefresh, nCurrentLimit + nPageStep == from ? kPrev : kJump);
    if (bOnChangePage) bOnChangePage(true);
}

void TBrovanQry::GoToPage(long long nPage) {
    if (nPage > nCurrentPage)
        NextPage(nPage - nCurrentPage);
    else if (nPage < nCurrentPage)
        PrevPage(nCurrentPage - nPage);
}

void TBrovanQry::loadPage(bool lRefresh, int direction) {
    SetLimit(std::to_string(nCurrentLimit) + "," + std::to_string(nPageStep), false);
    if (!lRefresh) return;
    bool rebuilt = parsed_ && cQuery == composedStatement();
    // Far into a large result an offset makes the server walk every row before the page;
    // ordered by the key, the page is found from the key of the page beside it instead.
    if (rebuilt)
        if (auto keyset = keysetStatement(direction)) cQuery = *keyset;
    ResultHandle before = hResult;
    LoadQuery(false);
    if (hResult && hResult != before) {
        pageResult_ = hResult;
        pageOffset_ = nCurrentLimit;
    }
}

// The page at nCurrentLimit by its key: the rows after the last key of the page before,
// the rows before the first key of the page after, or the last rows; nothing when the
// statement is not ordered by its table's one-column primary key or the page beside it is
// not the one loaded.
std::optional<std::string> TBrovanQry::keysetStatement(int direction) {
    if (direction == kJump || !cGroup.empty() || !cHaving.empty() || startsWithDistinct(aColumns))
        return std::nullopt;
    auto table = editTable();
    auto column = plainOrderColumn(cOrder);
    if (!table || !column) return std::nullopt;
    // The ORDER BY name must be the table's column, not another column's alias.
    bool listed = false;
    for (const std::string& c : aColumns)
        listed = listed || c == "*" || plainOrderColumn(c) == column;
    int key = -1, keys = 0;
    for (int i = 0; i < nFCount; ++i) {
        if (!(aStructure[i].flags & 2)) continue;
        ++keys;
        if (aStructure[i].name == *column) key = i;
    }
    if (!listed || keys != 1 || key < 0) return std::nullopt;
    const FieldDesc& f = aStructure[key];
    const std::string name = quotedName(f.name);
    auto literal = [&](long long row) {
        MYSQLDATASEEK(hResult, static_cast<unsigned long long>(row));
        ValueArray values = MYSQLFETCHROW(hResult);
        std::string raw = values[static_cast<size_t>(key)].text();
        return f.kind == 'N' ? Number::fromText(raw).toText()
                             : "'" + MYSQLESCAPE(raw, oServer->hMysql) + "'";
    };
    auto where = [&](const std::string& cond) {
        return cWhere.empty() ? cond : "(" + fenced(cWhere) + ") AND " + cond;
    };
    auto nthFromEnd = [&](const std::string& cond, long long n) {
        return "(" +
               buildSelect({name}, aTables, where(cond), {}, {}, name + " DESC",
                           "1 OFFSET " + std::to_string(n - 1)) +
               ")";
    };
    const std::string step = std::to_string(nPageStep);
    auto page = [&](const std::string& cond) {
        return buildSelect(aColumns, aTables, where(cond), {}, {}, fenced(cOrder), step);
    };
    if (direction == kLast) {
        // The first page is cheap already; the last holds the rows after the full pages.
        long long rows = std::min(nTotalRows - nCurrentLimit, nPageStep);
        if (nCurrentLimit == 0 || rows <= 0) return std::nullopt;
        return page(name + " >= " + nthFromEnd(name + " IS NOT NULL", rows));
    }
    auto loaded = pageResult_.lock();
    if (!loaded || loaded != hResult || nRecCount == 0) return std::nullopt;
    if (direction == kNext && nCurrentLimit == pageOffset_ + nPageStep && nRecCount == nPageStep)
        return page(name + " > " + literal(nRecCount - 1));
    if (direction == kPrev && nCurrentLimit + nPageStep == pageOffset_ && nCurrentLimit > 0) {
        std::string first = literal(0);
        return page(name + " < " + first + " AND " + name +
                    " >= " + nthFromEnd(name + " < " + first, nPageStep));
    }
    return std::nullopt;
}

}  // namespace brovan
