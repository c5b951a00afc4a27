#include <algorithm>

#include "db/builders.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"
#include "db/sql_tokens.h"

namespace brovan {

namespace {

bool startsWithDistinct(const std::vector<std::string>& columns) {
    if (columns.empty()) return false;
    std::vector<SqlToken> t = sqlTokens(columns[0]);
    if (t.empty() || t[0].kind != SqlTokenKind::Word) return false;
    std::string w = lowerAscii(columns[0].substr(t[0].begin, t[0].end - t[0].begin));
    return w == "distinct" || w == "distinctrow";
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
    // Names and texts go back as written: lower-casing them would change quoted texts and
    // the names of tables on servers that tell their case apart.
    return buildSelect(aColumns, aTables, cWhere,
                       lWithRollUp && !cGroup.empty() ? cGroup + " WITH ROLLUP" : cGroup, cHaving,
                       cOrder, cLimit);
}

std::string TBrovanQry::Refresh(bool lBuildDatas) {
    if (parsed_) cQuery = buildSelect(aColumns, aTables, cWhere, cGroup, cHaving, cOrder, cLimit);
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
    std::string* clause = nClause == 1   ? &cWhere
                          : nClause == 2 ? &cGroup
                          : nClause == 3 ? &cHaving
                          : nClause == 4 ? &cOrder
                          : nClause == 5 ? &cLimit
                                         : nullptr;
    if (!clause) return {};
    std::string previous = *clause;
    if (nClause == 5) {
        if (xValue.isText())
            cLimit = xValue.text();
        else if (xValue.isNumber())
            cLimit = xValue.number().toText();
    } else {
        *clause = xValue.isNone() ? std::string() : xValue.toText();
    }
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
        nInternalError = 9019;
        CheckError();
        return 0;
    }
    std::string sql;
    if (!q->cGroup.empty() || !q->cHaving.empty() || startsWithDistinct(q->aColumns)) {
        // One row per group or distinct row: those are counted, not the rows under them.
        sql = "SELECT COUNT(*) FROM (" +
              buildSelect(q->aColumns, q->aTables, q->cWhere, q->cGroup, q->cHaving, {}, {}) +
              ") AS brovan_rows";
    } else {
        sql = buildSelect({"count(*)"}, q->aTables, q->cWhere, {}, {}, {}, {});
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
        nCurrentLimit = std::max(nTotalRows - nPageStep, 0LL);
        nCurrentPage = nMaxPages;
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
    bool rebuilt = parsed_ && cQuery == buildSelect(aColumns, aTables, cWhere, cGroup, cHaving,
                                                    cOrder, cLimit);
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
        return cWhere.empty() ? cond : "(" + cWhere + ") AND " + cond;
    };
    auto nthFromEnd = [&](const std::string& cond) {
        return "(" +
               buildSelect({name}, aTables, where(cond), {}, {}, name + " DESC",
                           "1 OFFSET " + std::to_string(nPageStep - 1)) +
               ")";
    };
    const std::string step = std::to_string(nPageStep);
    auto page = [&](const std::string& cond) {
        return buildSelect(aColumns, aTables, where(cond), {}, {}, cOrder, step);
    };
    if (direction == kLast) {
        if (nCurrentLimit == 0) return std::nullopt;  // the first page is cheap already
        return page(name + " >= " + nthFromEnd(name + " IS NOT NULL"));
    }
    auto loaded = pageResult_.lock();
    if (!loaded || loaded != hResult || nRecCount == 0) return std::nullopt;
    if (direction == kNext && nCurrentLimit == pageOffset_ + nPageStep && nRecCount == nPageStep)
        return page(name + " > " + literal(nRecCount - 1));
    if (direction == kPrev && nCurrentLimit + nPageStep == pageOffset_ && nCurrentLimit > 0) {
        std::string first = literal(0);
        return page(name + " < " + first + " AND " + name +
                    " >= " + nthFromEnd(name + " < " + first));
    }
    return std::nullopt;
}

}  // namespace brovan
