#pragma once

// A bulk load whose file the restore makes itself: the lines are served from memory to the
// server's request, and no file of the client is read.

#include <mysql.h>

#include <string_view>

#include "db/binding/handles.h"

namespace brovan {

// The name the restore's LOAD DATA LOCAL statements give their file.
inline constexpr std::string_view kRestoreRowsFile = "brovan-restore-rows";

struct LoadResult {
    bool sent = false;            // the statement ran (else the connection holds the error)
    unsigned long long rows = 0;  // the rows it added
    unsigned warnings = 0;
    bool refused = false;  // the server asked for another file, or for none
};

// Runs sql, a LOAD DATA LOCAL INFILE naming kRestoreRowsFile, with `data` as that file. Only
// during this statement does the connection answer a file request, and only one for that
// name; any other is refused. Afterwards the connection again refuses every file request.
// The statement is one of the connection's counted calls (db/binding/fault_injection.h).
LoadResult loadFromMemory(const Connection& c, std::string_view sql, std::string_view data);

}  // namespace brovan
