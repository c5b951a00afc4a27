#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/brovan_export.h"
#include "db/field_desc.h"
#include "db/field_proxy.h"
#include "db/handles.h"
#include "db/name_words.h"
#include "db/registry.h"
#include "db/row_buffer.h"
#include "db/typed_read.h"
#include "db/value.h"

namespace brovan {

class TBrovanSrv;
class TBrovanRow;
class TBrovanExport;
struct SearchKey;
struct SearchCache;

// The stored result of one statement, walked row by row and read by column name:
//   auto q = srv->Query("SELECT * FROM citas");
//   TBrovanQry& row = *q;
//   while (!q->Eof()) { int start = row["start"]; ...; q->Skip(); }
//   q->End();
class BROVAN_EXPORT TBrovanQry : public std::enable_shared_from_this<TBrovanQry> {
public:
    using Callback = std::function<void(TBrovanQry&)>;
    using FillCallback = std::function<void(const ValueArray& aRow, int nCount)>;

    // On the given server, the server of that name, or the default server; loaded at once
    // when a statement is given. Null after reporting 9035 when there is no server.
    static std::shared_ptr<TBrovanQry> New(std::optional<std::string> cQuery,
                                           const ServerChoice& xServer = {});
    ~TBrovanQry();
    TBrovanQry(const TBrovanQry&) = delete;
    TBrovanQry& operator=(const TBrovanQry&) = delete;

    // Runs the statement again and goes to its first row; LoadNextQuery takes the next result of a
    // multi-result statement.
    void LoadQuery(bool lBuildDatas = true);
    void LoadNextQuery();
    // Rebuilds the statement from its clauses (a statement they cannot carry is run as it
    // is) and runs it, keeping the position; returns the statement.
    std::string Refresh(bool lBuildDatas = false);
    void BuildDatas(std::optional<std::string> cQuery = {});
    void End();
    void CheckError(std::optional<int> nError = {}, std::optional<std::string> cExtra = {});

    // Navigation
    long long GetRow(std::optional<long long> nRow = {});
    long long GoTo(long long nRow) { return GetRow(nRow); }
    long long GoTop() { return GetRow(1); }
    long long GoBottom() { return GetRow(nRecCount); }
    long long Skip(long long nRows = 1);
    bool Bof() const { return lBof; }
    bool Eof() const { return lEof; }
    long long RecNo() const { return nRecNo; }
    long long RecCount() const { return nRecCount; }
    long long LastRec() const { return nRecCount; }
    int FCount() const { return nFCount; }

    // Fields by position (from 1) or by name
    Value FieldGet(int nPos);
    Value FieldGet(std::string_view cName);
    Value FieldPut(int nPos, const Value& uValue);
    Value FieldPut(std::string_view cName, const Value& uValue);
    std::string FieldName(int nPos);
    int FieldPos(std::string_view cName);
    unsigned long FieldLen(int nPos) const;
    unsigned long FieldLen(std::string_view cName);
    unsigned FieldDec(int nPos) const;
    unsigned FieldDec(std::string_view cName);
    char FieldType(int nPos) const;
    char FieldType(std::string_view cName);
    std::optional<int> FieldMySqlType(int nPos) const;  // nothing outside the columns
    std::optional<int> FieldMySqlType(std::string_view cName);
    Value VerifyValue(int nPos, const Value& uValue) const;

    // The fallback handler: a member read or assigned by name.
    FieldProxy operator[](std::string_view cName) { return FieldProxy(*this, cName); }
    Value Get(std::string_view cName);
    Value Set(std::string_view cName, const Value& uValue);
    // The value Get would give, by reference when the buffer already holds it typed;
    // otherwise scratch receives it.
    const Value& GetRef(std::string_view cName, Value& scratch);
    // The field as a C++ type, exactly as the server sent it (typed_read.cpp): long long,
    // int, unsigned long long, double, std::string (bytes as they are), Date, bool, or an
    // optional of one, which is empty for NULL. See FieldReadError for the plain types.
    template <class T>
    T Get(std::string_view cName) {
        return typed_read::get<T>(*this, cName);
    }
    // Whether the field of the current row is NULL (also without a row); false after
    // reporting 9013 for a name that is no column.
    bool IsNull(std::string_view cName);
    // Get(cName).toInt() and its kin, typed straight from the stored row when they can.
    long long GetInt(std::string_view cName);
    Date GetDate(std::string_view cName);
    std::string GetText(std::string_view cName);

    // Editing (query_edit.cpp). Statements name the table and columns as sqlName writes
    // them and carry every value as a literal escaped for the connection.
    std::shared_ptr<TBrovanRow> GetBlankRow(bool lRowObj = true);
    std::shared_ptr<TBrovanRow> GetRowObj(std::optional<long long> nRow = {});
    bool Save();  // whether there was anything to write
    void Undo(std::optional<std::string> xField = {});
    bool Delete(bool lAll = false);
    bool Zap() { return Delete(true); }
    bool IsEqual(std::string_view cField);
    bool IsEqual(int nPos);
    std::vector<std::string> GetFieldsModified();
    std::string MakePrimaryKeyWhere();
    std::string BuildDataWhere();

    // Filters and paging (query_paging.cpp). Each returns the clause's previous text.
    // The clauses by number (nClause of SetNewFilter and bOnNewFilter).
    enum Clause : int { kWhere = 1, kGroup = 2, kHaving = 3, kOrder = 4, kLimit = 5 };
    std::string SetNewFilter(int nClause, const Value& xValue, bool lRefresh = true);
    std::string SetWhere(const Value& x, bool lRefresh = true) {
        return SetNewFilter(kWhere, x, lRefresh);
    }
    std::string SetGroup(const Value& x, bool lRefresh = true) {
        return SetNewFilter(kGroup, x, lRefresh);
    }
    std::string SetHaving(const Value& x, bool lRefresh = true) {
        return SetNewFilter(kHaving, x, lRefresh);
    }
    std::string SetOrder(const Value& x, bool lRefresh = true) {
        return SetNewFilter(kOrder, x, lRefresh);
    }
    std::string SetLimit(const Value& x, bool lRefresh = true) {
        return SetNewFilter(kLimit, x, lRefresh);
    }
    std::string BuildQuery(std::vector<std::string> aColumns = {},
                           std::vector<std::string> aTables = {}, std::string cWhere = {},
                           std::string cGroup = {}, std::string cHaving = {},
                           std::string cOrder = {}, std::string cLimit = {},
                           bool lWithRollUp = false);
    void SetPages(long long nStep = 100);
    void NextPage(long long nSkip = 1, bool lRefresh = true);
    void PrevPage(long long nSkip = 1, bool lRefresh = true);
    void FirstPage() { PrevPage(nCurrentPage - 1); }
    void LastPage() { NextPage(nMaxPages - nCurrentPage); }
    void GoToPage(long long nPage);

    // Searches of the stored result (query_search.cpp): the row number found, or 0.
    long long Find(const ValueArray& aValues, const std::vector<std::string>& aFields,
                   std::optional<long long> nStart = {}, std::optional<long long> nEnd = {},
                   bool lRefresh = true, bool lNoCase = false);
    long long Locate(const ValueArray& aValues, const std::vector<std::string>& aFields,
                     std::optional<long long> nStart = {}, std::optional<long long> nEnd = {},
                     bool lRefresh = true, bool lNoCase = false);
    long long Seek(const Value& uValue, std::string_view xField,
                   std::optional<long long> nStart = {}, std::optional<long long> nEnd = {},
                   bool lNoCase = false, bool lRefresh = true);

    // Export of the rows to a file (db/export/): type 1 text, 2 spreadsheet, 3 DBF, 4 web
    // page, 5 document, 6 SQL (TBrovanExport::Type names them). The object holds the
    // settings; Start() writes.
    std::shared_ptr<TBrovanExport> Export(int nType, std::string cFile,
                                          std::vector<std::string> aColumns = {},
                                          std::vector<std::string> aPictures = {});
    // Whether column nPos (from 1) of the current row came as SQL NULL (also without a row).
    bool FieldIsNull(int nPos) const {
        return nPos < 1 || nPos > nFCount || raw_.isNull(static_cast<unsigned>(nPos - 1));
    }
    // Its bytes as the server sent them, valid while the row is current.
    std::string_view FieldRaw(int nPos) const {
        return nPos < 1 || nPos > nFCount ? std::string_view()
                                          : raw_.at(static_cast<unsigned>(nPos - 1));
    }

    // The rows from the current one to the end as arrays (one column: values); FillHRow the current
    // row as column name -> value (lEmpty: no values); whether the statement reads one table;
    // whether it is a command rather than a SELECT.
    ValueArray FillArray(FillCallback bOnFillArray = {}, std::vector<std::string> aFields = {});
    ValueMap FillHRow(bool lEmpty = false);
    bool IsSingleTable() const { return aTables.size() == 1; }
    bool IsCommand() const { return aTables.empty() && !aColumns.empty(); }

    // The current row as fetched (SQL NULL as empty text; no value without a row).
    ValueArray aRowOriginal() const;
    // The current row as loaded, before assignments.
    const RowBuffer& hOldRow() const { return oldRowSaved_ ? oldRow_ : hRow; }

    // Fields
    std::shared_ptr<TBrovanSrv> oServer;
    long long nQryId = 0;
    std::string cQuery;
    std::vector<std::string> aColumns;
    std::vector<std::string> aTables;
    std::string cWhere, cGroup, cHaving, cOrder, cLimit;
    ResultHandle hResult;
    std::vector<FieldDesc> aStructure;
    int nFCount = 0;
    long long nRecCount = 0;
    long long nRecNo = 0;
    bool lBof = true;
    bool lEof = true;
    RowBuffer hRow;
    bool lAppend = false;
    bool lPagination = false;
    bool lInverted = false;
    // The row object of GetBlankRow or GetRowObj while its holder keeps it.
    std::weak_ptr<TBrovanRow> oRow;
    long long nCurrentPage = 0, nTotalRows = 0, nPageStep = 0, nMaxPages = 0, nCurrentLimit = 0;
    // (query, clause: kWhere ... kLimit): true lets a new filter through.
    std::function<bool(TBrovanQry&, int nClause)> bOnNewFilter;
    std::function<void(bool lBackward)> bOnChangePage;
    Callback bBof, bEof, bOnLoadQuery;
    FillCallback bOnFillArray;
    Value Cargo;

private:
    TBrovanQry() = default;
    int FieldToNum(std::string_view cName);
    void SetData(int nPos, const Value& uValue);
    friend class TBrovanSrv;
    friend class TBrovanRow;
    friend struct TypedCells;  // typed_read.cpp
    // Editing and paging helpers (query_edit.cpp, query_paging.cpp).
    std::optional<std::string> editTable() const;
    Value bufferValue(size_t i);  // the typed value of column i + 1 in hRow
    bool sendKeepingEdits(const std::string& cSql);
    bool wroteOneRow(const std::string& cSql);  // reports 0 or several rows matched
    // A write by a row's key: as wroteOneRow, except that with lRemembered (keys the
    // connection remembered) finding no row, or no key column, reports nothing and sets
    // lAgain, for one more try by the keys read afresh.
    bool sendWrite(const std::string& cSql, bool lRemembered, bool& lAgain);
    void countRows();
    void loadPage(bool lRefresh, int nDirection);
    std::optional<std::string> keysetStatement(int nDirection);
    // The statement of the clauses, each fenced so that it cannot reach into the next,
    // with the table's primary key added to the order while paging.
    std::string composedStatement(bool lWithRollUp = false) const;
    std::string pageOrder() const;
    void findPageKey();
    void storeResult(const ResultHandle& res, bool caseSensitive);
    // The statement just sent: its stored result, or the error when it should have had one.
    void takeResult(bool caseSensitive, const std::optional<std::string>& cExtra);
    void dropResult();
    // No rows, no columns, no result: what a load leaves when its rows did not arrive.
    void emptyResult();
    Value fromRaw(int nPos, std::string_view raw) const;
    Value typed(const FieldDesc& f, const Value& uValue) const;
    void saveOldRow();
    void report(int nError, const std::string& cExtra);

    void fetchCurrent();  // the stored row nRecNo into raw_, its fields pending
    void releaseRow();    // before the stored result goes: pending values are made
    // The column of a name, which is also its slot in hRow; -1 when the quick match does
    // not apply (no such column, names case-sensitive, buffer keys changed since the load).
    int quickSlot(std::string_view cName) const;
    // The slot of a name as the buffer finds it (ignoring case, no trimming); -1 for none.
    // A walk names the fields in column order, spelt as the columns are: the column after
    // the one found last answers at once while the buffer's keys are the columns' names,
    // each its own.
    // Inlined into the by-name reads: a walk calls it for every field of every row.
    [[gnu::always_inline]] int nameSlot(std::string_view cName) const {
        int i = lastSlot_ + 1 < nFCount ? lastSlot_ + 1 : 0;
        if (walkNames_ == hRow.generation() && i < nFCount && nameWords_[i].matches(cName)) {
            lastSlot_ = i;
            return i;
        }
        return searchSlot(cName);
    }
    int searchSlot(std::string_view cName) const;
    bool namesUnique() const;

    // Searches (query_search.cpp): the key of a value in column nPos, nothing when no row can
    // hold it; Find (nWay 0) and Locate (1).
    std::optional<SearchKey> searchKey(int nPos, const Value& uValue);
    long long searchColumns(int nWay, const ValueArray& aValues,
                            const std::vector<std::string>& aFields,
                            std::optional<long long> nStart, std::optional<long long> nEnd,
                            bool lRefresh, bool lNoCase);
    std::shared_ptr<SearchCache> searchCache_;

    RawRow raw_;  // views into the stored result of the current row, which it keeps alive
    RowBuffer oldRow_;
    bool oldRowSaved_ = false;
    bool parsed_ = false;               // the statement's clauses carry all of it
    std::weak_ptr<Result> pageResult_;  // the result that holds the rows from pageOffset_
    long long pageOffset_ = 0;
    // While paging a table with a primary key: its columns (lower name, qualified name),
    // which break ties of the order so that no row repeats or goes missing across pages.
    std::vector<std::pair<std::string, std::string>> pageKey_;
    bool loading_ = false;              // sending its statement: a reconnection leaves it to do so
    std::optional<ValueArray> params_;  // the bound values of its statement (prepared.cpp)
    void loadPrepared(bool lBuildDatas, bool caseSensitive);
    unsigned long slotsGeneration_ = 0;  // hRow's generation when its keys were the columns
    mutable int lastSlot_ = -1;          // the column quickSlot found last
    mutable unsigned long walkNames_ = static_cast<unsigned long>(-1);  // see nameSlot
    std::vector<NameWords> nameWords_;  // the columns' names, one per column while walkNames_
    mutable bool uniqueNames_ = false;  // no two columns share a name
    mutable unsigned long uniqueNamesGeneration_ = static_cast<unsigned long>(-1);
};

// A walk's reads go straight to the query.
inline long long FieldProxy::toInt() const {
    return qry_.GetInt(name_);
}
inline std::string FieldProxy::toText() const {
    return qry_.GetText(name_);
}
inline Date FieldProxy::toDate() const {
    return qry_.GetDate(name_);
}

// oQry.VerifyValue(nPos, uValue)
BROVAN_EXPORT Value VERIFYVALUE(const TBrovanQry& oQry, int nPos, const Value& uValue);

}  // namespace brovan
