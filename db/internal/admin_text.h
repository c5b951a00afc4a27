#pragma once

// Pieces of the administration statements (not installed: used by db/admin_*.cpp only).

#include <string>
#include <string_view>
#include <vector>

#include "db/binding/handles.h"
#include "db/value.h"

namespace brovan::admin {

// A database (or other lower-cased) name: lower, quoted only when not a plain name.
std::string lowerName(std::string_view cName);
// "db.proc" or "proc", letter case kept, each part quoted only when not plain.
std::string qualifiedName(std::string_view cName);
// The text as a quoted, escaped literal for the connection.
std::string textLiteral(std::string_view cText, const ConnectionHandle& hMysql);
// A table list: each name lower and quoted where needed, joined with ", ".
std::string tableList(const std::vector<std::string>& aTables);
// Whether the file can be opened for reading.
bool readableFile(const std::string& cFile);
// The name of a field given as a name or as a list whose first element is the name.
std::string elementName(const Value& uField);

}  // namespace brovan::admin
