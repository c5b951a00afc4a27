#pragma once

#include <optional>
#include <string>
#include <vector>

namespace brovan {

class TBrovanSrv;

// The table's generated columns (VIRTUAL or STORED), lower case: the server computes them
// and refuses values for them, so writes leave them out. cTable is written as a statement
// takes it. Nothing after a failure, which is reported.
std::optional<std::vector<std::string>> generatedColumns(TBrovanSrv& srv,
                                                         const std::string& cTable);

// The same, remembered for the process per server, database and table: the statement
// builders ask the server once per table, not once per write. forgetGeneratedColumns drops
// what was remembered of a table (after a write it refused: the table may have changed).
std::optional<std::vector<std::string>> rememberedGeneratedColumns(TBrovanSrv& srv,
                                                                   const std::string& cTable);
void forgetGeneratedColumns(TBrovanSrv& srv, const std::string& cTable);

// Whether the name is one of them (without regard to letter case).
bool isGenerated(const std::vector<std::string>& generated, const std::string& cName);

}  // namespace brovan
