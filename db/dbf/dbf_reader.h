#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/brovan_export.h"
#include "db/dbf/dbf_field.h"
#include "db/value.h"

namespace brovan {

// A dBASE table read from its file, with its memo file (.dbt, dBASE III or IV blocks) for
// long texts. Kinds C, N, F, L, D, M and I are read; any other as text. Records marked
// deleted are passed over. The whole file is checked when it is opened (header, field
// descriptors, records inside the file), a memo block when its record is read: a damaged
// file gives a reason, never a read outside it.
class BROVAN_EXPORT DbfTable {
public:
    // Nothing, and the reason in cError, when the file cannot be read or is damaged.
    static std::shared_ptr<DbfTable> Open(const std::string& cFile, std::string& cError);

    // The fields of the table, in file order.
    const std::vector<DbfField>& Fields() const { return fields_; }
    // Position of a field by name (case ignored), from 0; nothing when there is none.
    std::optional<size_t> FieldPos(const std::string& cName) const;

    // Records and position: counted from 1, end of file after the last.
    long long RecCount() const { return recCount_; }  // every record, deleted ones too
    long long RecNo() const { return recNo_; }        // from 1; RecCount() + 1 at the end
    bool Eof() const { return recNo_ > recCount_; }
    void GoTop();
    void GoTo(long long nRecord);  // passes over deleted records from there
    void Skip();                   // the next record that is not deleted

    // The value of a field of the current record: texts without trailing blanks, numbers
    // (no value when blank), dates (the empty date when blank), logicals, memo texts (kind
    // M). Nothing, and the reason in cError, when the memo is damaged or at the end.
    std::optional<Value> FieldGet(size_t nField, std::string& cError) const;
    // Whether the field of the current record holds blanks only: for a memo, no text at all,
    // as NULL is written (an empty text has a block of its own).
    bool FieldBlank(size_t nField) const;

private:
    DbfTable() = default;
    bool deleted(long long nRecord) const;
    std::optional<std::string> memo(std::string_view block, std::string& cError) const;

    std::string file_;
    std::string data_;
    std::string memo_;
    std::string memoFile_;
    bool memoIV_ = false;  // dBASE IV blocks: a length header in each block
    size_t memoBlock_ = 512;
    std::vector<DbfField> fields_;
    size_t headerLen_ = 0;
    size_t recLen_ = 0;
    long long recCount_ = 0;
    long long recNo_ = 1;
};

}  // namespace brovan
