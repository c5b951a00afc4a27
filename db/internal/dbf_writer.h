#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/atomic_file.h"
#include "db/dbf/dbf_field.h"
#include "db/value.h"

namespace brovan {

// Writes a dBASE table (version III, with a .dbt memo file when a field is of type M) that
// other programs read. Texts are stored as the bytes given, UTF-8, which the header's
// language driver byte (0: no DOS or Windows code page) and a .cpg file beside the table
// ("UTF-8") tell readers. The files are written under temporary names and put in place by
// Close, so a failure leaves none.
class DbfWriter {
public:
    // The memo file's name for a table file: its extension replaced by .dbt (.DBT after .DBF).
    static std::string MemoName(const std::string& cDbfFile);
    // The code page file's name: the extension replaced by .cpg (.CPG after .DBF).
    static std::string CodePageName(const std::string& cDbfFile);

    // False with Error() when the structure is not valid or a file cannot be made. Names
    // longer than 10 bytes are cut, and kept apart from each other.
    bool Create(const std::string& cFile, std::vector<DbfField> aFields);
    // One record; values by field, no value for SQL NULL (blanks, "?" for a logical).
    // False with Error() when a value does not fit its field or the file cannot be written.
    bool Append(const ValueArray& aValues);
    // The same from texts as the server writes them: numbers in digits, dates YYYY-MM-DD,
    // logicals "0" for false; no text for SQL NULL. Faster: nothing is converted twice.
    bool AppendTexts(const std::vector<std::optional<std::string_view>>& aTexts);
    bool Close();
    void Discard();

    const std::vector<DbfField>& Fields() const { return fields_; }
    const std::string& Error() const { return error_; }

private:
    bool fail(std::string what);
    bool putMemo(std::string_view text, std::string& cell);

    AtomicFile dbf_, dbt_, cpg_;
    std::vector<DbfField> fields_;
    std::string error_;
    std::string record_;
    unsigned long records_ = 0;
    unsigned long nextBlock_ = 1;
    bool memo_ = false;
};

}  // namespace brovan
