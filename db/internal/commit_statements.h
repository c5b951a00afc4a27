#pragma once

#include <string_view>

namespace brovan {

// Whether the server ends the open transaction around this statement: it commits what
// came before it (CREATE, ALTER, DROP, RENAME, TRUNCATE, GRANT, LOCK TABLES, ...), or it
// is itself a statement that begins or ends a transaction. Temporary tables are created
// and dropped inside a transaction.
bool commitsByItself(std::string_view sql);

// Whether the statement surely leaves every table's keys as they are: one statement that
// starts (at its very first character) with a word that reads or writes rows or ends a
// transaction. Anything else (DDL, USE, CALL, EXECUTE, SET, a compound statement, a comment
// first, a second statement) may change them.
bool keepsTableKeys(std::string_view sql);

}  // namespace brovan
