#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/binding/field_desc.h"
#include "db/binding/handles.h"
#include "db/binding/mysql_binding.h"
#include "db/field_proxy.h"
#include "db/registry.h"
#include "db/row_buffer.h"
#include "db/value.h"

namespace brovan {

class TBrovanSrv;

// The stored result of one statement, walked row by row and read by column name:
//   auto q = srv->Query("SELECT * FROM citas");
//   TBrovanQry& row = *q;
//   while (!q->Eof()) { int start = row["start"]; ...; q->Skip(); }
//   q->End();
class TBrovanQry : public std::enable_shared_from_this<TBrovanQry> {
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

    void LoadQuery(bool lBuildDatas = true);
    void LoadNextQuery();
    void Refresh();  // runs the statement again, keeping the position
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
    FieldProxy operator[](std::string_view cName) { return FieldProxy(*this, std::string(cName)); }
    Value Get(std::string_view cName);
    Value Set(std::string_view cName, const Value& uValue);
    // The value Get would give, by reference when the buffer already holds it typed;
    // otherwise scratch receives it.
    const Value& GetRef(std::string_view cName, Value& scratch);
    // Get(cName).toInt() and its kin, typed straight from the stored row when they can.
    long long GetInt(std::string_view cName);
    Date GetDate(std::string_view cName);
    std::string GetText(std::string_view cName);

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
    Callback bBof, bEof, bOnLoadQuery;
    FillCallback bOnFillArray;
    Value Cargo;

private:
    TBrovanQry() = default;
    int FieldToNum(std::string_view cName);
    void SetData(int nPos, const Value& uValue);
    friend class TBrovanSrv;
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

    void releaseRow();  // before the stored result goes: pending values are made
    // The column of a name, which is also its slot in hRow; -1 when the quick match does
    // not apply (no such column, names case-sensitive, buffer keys changed since the load).
    int quickSlot(std::string_view cName) const;

    RawRow raw_;  // views into the stored result of the current row, which it keeps alive
    RowBuffer oldRow_;
    bool oldRowSaved_ = false;
    bool loading_ = false;               // sending its statement: a reconnection leaves it to do so
    unsigned long slotsGeneration_ = 0;  // hRow's generation when its keys were the columns
    mutable int lastSlot_ = -1;          // the column quickSlot found last
    mutable bool uniqueNames_ = false;   // no two columns share a name
    mutable unsigned long uniqueNamesGeneration_ = static_cast<unsigned long>(-1);
};

// oQry.VerifyValue(nPos, uValue)
Value VERIFYVALUE(const TBrovanQry& oQry, int nPos, const Value& uValue);

}  // namespace brovan
