#pragma once

// How a restore puts a table that the backup makes again in the place of the old one.
//
// The file says DROP TABLE, then CREATE TABLE, then the rows: replayed as written, a restore
// cut short between the two leaves no table at all. Instead the new table is made under a
// name of its own, filled, and swapped in by one RENAME TABLE, so a restore cut short at any
// point leaves the old table whole or the new one whole. Where a swap would change more than
// the table, the table is replaced where it stands by one CREATE OR REPLACE TABLE (never
// missing; a restore cut short before its rows are in leaves it empty): a table with foreign
// keys, whose names belong to the database and would clash with the old table's, and a table
// that other tables' foreign keys name. A view is replaced by one CREATE OR REPLACE VIEW.

#include <string>
#include <string_view>

namespace brovan {

// Whether a table definition names a foreign key (the swap is not for it).
bool namesForeignKeys(std::string_view createTable);

// The file's "CREATE TABLE `t` ..." or "CREATE ... VIEW `v` AS ..." as CREATE OR REPLACE.
std::string createOrReplace(std::string_view create);

// One table built under a staging name. The names hold a random part: two restores, even
// on two nodes of a cluster whose connection numbers may be alike, never share one.
class StagedTable {
public:
    StagedTable(std::string table, std::string_view unique);

    const std::string& table() const { return table_; }
    // The staging table's own name, and quoted.
    const std::string& staging() const { return staging_; }
    const std::string& stagingQuoted() const { return stagingQuoted_; }

    // What a restore cut short after its swap left: old tables it was about to drop. Safe to
    // drop whoever left them (the restore that made one only drops it). A staged table a
    // restore cut short left stays: it may be another restore's, still being filled.
    static std::string leftoverQuery();
    static bool isLeftover(std::string_view name);
    // Removes what an earlier run of the same names may have left.
    std::string clearStatement() const;
    // The file's CREATE TABLE, INSERT INTO or LOCK TABLES of the table, for the staging one.
    std::string retarget(std::string_view sql) const;
    // The swap: the old table (when there is one) under the old name and the new one in its
    // place, in one statement.
    std::string swapStatement(bool oldExists) const;
    // The old table, once swapped out.
    std::string dropOldStatement() const;

private:
    std::string table_, quoted_, staging_, stagingQuoted_, oldQuoted_;
};

}  // namespace brovan
