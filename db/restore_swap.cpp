/*
 * Builds the statements that restore a table through a staging copy. Its statements are retargeted
 * to a "#brovan_new_" table, and a RENAME then puts that table in place. An existing table is
 * moved aside to a "#brovan_old_" name, which is dropped afterwards. StagedTable fixes the three
 * quoted names from the table and a caller-given unique text when it is built. Its methods only
 * build strings, and leftoverQuery and isLeftover let a caller find old tables still present in
 * the current database.
 */
#include "db/internal/restore_swap.h"

#include <algorithm>
#include <cctype>

#include "db/internal/sql_tokens.h"

namespace brovan {

namespace {

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

}  // namespace

// Only the table text is upper-cased, so any spelling of FOREIGN KEY is found, even inside a
// comment or a name.
bool namesForeignKeys(std::string_view createTable) {
    // Anywhere in the text, a comment's included: a table taken for one only loses the swap.
    constexpr std::string_view kWords = "FOREIGN KEY";
    auto it = std::search(
        createTable.begin(), createTable.end(), kWords.begin(), kWords.end(),
        [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == y; });
    return it != createTable.end();
}

std::string createOrReplace(std::string_view create) {
    constexpr std::string_view kCreate = "CREATE ";
    // Text that does not start with "CREATE " in that exact case, or that already says OR REPLACE,
    // comes back unchanged. "CREATE VIEW v AS ..." becomes "CREATE OR REPLACE VIEW v AS ...".
    if (!startsWith(create, kCreate) || startsWith(create, "CREATE OR REPLACE ")) {
        return std::string(create);
    }
    return "CREATE OR REPLACE " + std::string(create.substr(kCreate.size()));
}

StagedTable::StagedTable(std::string table, std::string_view unique)
    : table_(std::move(table)),
      quoted_(quotedName(table_)),
      staging_("#brovan_new_" + std::string(unique)),
      stagingQuoted_(quotedName(staging_)),
      oldQuoted_(quotedName("#brovan_old_" + std::string(unique))) {}

std::string StagedTable::leftoverQuery() {
    // The underscores are escaped because in LIKE a bare "_" matches any single character. The C++
    // literal doubles each backslash.
    return "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
           "AND TABLE_NAME LIKE '#brovan\\_old\\_%'";
}

bool StagedTable::isLeftover(std::string_view name) {
    constexpr std::string_view kOld = "#brovan_old_";
    // The suffix must be exactly 16 lowercase hex digits. Taking the minimum keeps substr from
    // throwing on names shorter than the prefix.
    std::string_view rest = name.substr(std::min(name.size(), kOld.size()));
    return startsWith(name, kOld) && rest.size() == 16 &&
           std::all_of(rest.begin(), rest.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string StagedTable::clearStatement() const {
    return "DROP TABLE IF EXISTS " + stagingQuoted_ + ", " + oldQuoted_;
}

std::string StagedTable::retarget(std::string_view sql) const {
    // The reader took only statements that name the table right after these words.
    for (std::string_view verb : {"CREATE TABLE ", "INSERT INTO ", "LOCK TABLES "}) {
        // Only the leading verb followed by the exact quoted name is replaced. "INSERT INTO `t`
        // (`a`) VALUES (1)" keeps everything after `t` and names the staging table instead. DROP,
        // UNLOCK and view statements come back unchanged.
        if (startsWith(sql, verb) && sql.substr(verb.size(), quoted_.size()) == quoted_) {
            return std::string(verb) + stagingQuoted_ +
                   std::string(sql.substr(verb.size() + quoted_.size()));
        }
    }
    return std::string(sql);
}

std::string StagedTable::swapStatement(bool oldExists) const {
    if (!oldExists) return "RENAME TABLE " + stagingQuoted_ + " TO " + quoted_;
    // One RENAME TABLE statement moves both tables, so the table's name always refers to either
    // the old table or the new one.
    return "RENAME TABLE " + quoted_ + " TO " + oldQuoted_ + ", " + stagingQuoted_ + " TO " +
           quoted_;
}

std::string StagedTable::dropOldStatement() const {
    return "DROP TABLE IF EXISTS " + oldQuoted_;
}

}  // namespace brovan
