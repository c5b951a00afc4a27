#pragma once

// The reader of backup files: the text of a file written by Backup cut into the statements
// Restore sends, checked whole before anything is sent. It touches no server.

#include <string>
#include <string_view>
#include <vector>

namespace brovan {

struct BackupStatement {
    enum class Kind { CreateDatabase, DropTable, CreateTable, Lock, Insert, Unlock, View, Trigger };
    Kind kind;
    std::string_view sql;  // a view into the text read
    std::string table;     // the table whose block holds it (empty for CreateDatabase)
    std::string database;  // CreateDatabase: the database's name
    std::string sqlMode;   // Trigger: the SQL mode it was made in
    long long line = 0;    // where it begins, from 1
};

struct BackupScript {
    std::vector<std::string> tables;  // as the header names them
    std::vector<BackupStatement> statements;
    long long lines = 0;
    std::string error;  // what makes the text no backup to replay; empty when it is one
};

// Reads a backup's text (lines end in CR LF or LF). Only statements of the forms Backup
// writes, each inside the block of a table the header names and about that table, are
// taken; any other statement makes the whole text refused.
BackupScript ReadBackup(std::string_view text);

}  // namespace brovan
