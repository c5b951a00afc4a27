#pragma once

#include <string_view>

namespace brovan {

// Whether the server ends the open transaction around this statement: it commits what
// came before it (CREATE, ALTER, DROP, RENAME, TRUNCATE, GRANT, LOCK TABLES, ...), or it
// is itself a statement that begins or ends a transaction. Temporary tables are created
// and dropped inside a transaction.
bool commitsByItself(std::string_view sql);

}  // namespace brovan
