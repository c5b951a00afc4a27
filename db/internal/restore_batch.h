#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovan {

// A backup's INSERT cut into its head, "INSERT INTO `t` (`a`,`b`) VALUES ", and its rows,
// "(...),(...)", when it is exactly that: consecutive INSERTs of a table with the same head
// can then go to the server as one statement, as a dump's long INSERTs do. Nothing for any
// other form (which is sent as it is).
struct InsertParts {
    std::string_view head;
    std::string_view rows;
    std::string_view target;  // "`t` (`a`,`b`)": the table and its column list
    size_t columns = 0;       // how many the list names
};
std::optional<InsertParts> splitInsert(std::string_view sql);

// The rows of such an INSERT appended to `out` as the lines of a bulk load's file (fields
// split by tabs, lines by line feeds, backslash escapes, \N for NULL), each value exactly as
// the server reads it from the INSERT; nRows counts them. Only the values Backup writes are
// taken (NULL, bare numbers, 'texts' with backslash escapes, X'hex'), nColumns in each row:
// on anything else `out` is left as it was and false returned (the rows go as an INSERT).
bool appendLoadRows(std::string_view rows, size_t nColumns, std::string& out, long long& nRows);

// The LOAD DATA LOCAL statement that reads such lines, whose file is named cFile, into the
// target of an INSERT's head, with the text in the character set cCharset.
std::string loadStatement(const InsertParts& parts, std::string_view cFile,
                          std::string_view cCharset);

}  // namespace brovan
