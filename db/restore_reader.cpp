/*
 * Parses a backup's text into a BackupScript. The text has a header of "** Table:" lines, then one
 * block per table between "** BEGIN" and "** END" lines, holding the statements a backup of that
 * table writes, triggers given with their length, and CREATE DATABASE lines outside any block.
 * ReadBackup reads line by line through three phases, classifies each statement by kind, and tags
 * it with its table and line number. At the first line that breaks the layout it clears every
 * statement and returns only an error naming that line.
 */
#include "db/internal/restore_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "db/internal/sql_tokens.h"

namespace brovan {

namespace {

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// The lengths are compared first because this form of std::equal reads b for as many bytes as a
// holds. Only the letters' case is ignored.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The word must end the text or be followed by a byte that is not a letter or digit. "SET x" and
// "SET_X" count as SET, but "SETTINGS" does not.
bool startsWithWord(std::string_view s, std::string_view word) {
    return s.size() >= word.size() && sameText(s.substr(0, word.size()), word) &&
           (s.size() == word.size() || !std::isalnum(static_cast<unsigned char>(s[word.size()])));
}

// A line the old reader would have sent: one that begins with a statement word.
bool looksLikeStatement(std::string_view line) {
    // Letter case is ignored, so "insert into" counts too. In the header such a line means the
    // file is a plain script; in a block, lines that match none of these words are skipped.
    for (std::string_view w : {"DROP", "CREATE", "LOCK", "INSERT", "UNLOCK", "USE", "SET", "DELETE",
                               "UPDATE", "ALTER", "RENAME", "TRUNCATE", "GRANT", "REPLACE"})
        if (startsWithWord(line, w)) return true;
    return false;
}

bool containsText(std::string_view s, std::string_view what) {
    // Only s is upper-cased before comparing, so what must already be written in upper case to
    // ever match.
    auto it = std::search(s.begin(), s.end(), what.begin(), what.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) == static_cast<unsigned char>(y);
    });
    return it != s.end();
}

// A database name as written after CREATE DATABASE IF NOT EXISTS: quoted, or bare from
// an older backup. Empty when it is not one name.
std::string databaseName(std::string_view text) {
    if (text.empty()) return {};
    // A bare name with a space, tab or backquote in it is not one name, so the result is empty;
    // "shop" gives "shop".
    if (text.front() != '`') {
        if (text.find_first_of(" `\t") != std::string_view::npos) return {};
        return std::string(text);
    }
    std::string name;
    // Inside backquotes a doubled backquote stands for one, so "`a``b`" gives a`b. The closing
    // backquote must be the last byte, so "`a`x" gives empty, and a name with no closing backquote
    // also gives empty.
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != '`') {
            name += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '`') {
            name += '`';
            ++i;
        } else {
            return i + 1 == text.size() ? name : std::string();
        }
    }
    return {};
}

}  // namespace

BackupScript ReadBackup(std::string_view text) {
    BackupScript out;
    // Clearing the statements means a rejected file yields nothing to replay. A line of 0 leaves
    // out the "line N: " prefix.
    auto refuse = [&](long long line, const std::string& why) {
        out.statements.clear();
        out.error = (line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + why;
        return out;
    };
    const std::string notBackup =
        "not a backup file written by Backup: it has no \"** Table:\" lines before its "
        "statements (a SQL script, such as one from mariadb-dump, is run as a script instead)";
    // Header lasts until the first "** Table:" line, and Tables until the first non-empty line
    // after the table list. In Body any further "** Table:" line is refused.
    enum { Header, Tables, Body } phase = Header;
    bool inBlock = false;
    std::string table;  // of the block, as its BEGIN line names it
    std::string quoted;
    // at is the byte offset where the next line starts, and number is the 1-based number of the
    // line just read.
    size_t at = 0;
    long long number = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string_view line =
            text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        ++number;
        // Removing the CR lets CR LF files match every prefix and exact comparison below.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (startsWith(line, "** Table: ")) {
            if (phase == Body) return refuse(number, "a \"** Table:\" line after the statements");
            phase = Tables;
            // The name is everything after the 10 bytes of "** Table: ", kept exactly as written.
            out.tables.emplace_back(line.substr(10));
            continue;
        }
        if (phase == Header) {
            // Before any table line, other lines are ignored. A statement or a BEGIN here means
            // the header is missing, so the file is refused as a whole.
            if (looksLikeStatement(line) || startsWith(line, "** BEGIN "))
                return refuse(0, notBackup);
            continue;
        }
        // Blank lines between "** Table:" lines keep the phase at Tables.
        if (!line.empty()) phase = Body;

        if (startsWith(line, "** BEGIN ")) {
            if (inBlock) return refuse(number, "\"** BEGIN\" inside the block of " + table);
            table = std::string(line.substr(9));
            // The BEGIN name must match a header entry, ignoring case. quoted is built once here
            // and used to match every statement in the block.
            bool named = std::any_of(out.tables.begin(), out.tables.end(),
                                     [&](const std::string& t) { return sameText(t, table); });
            if (!named) return refuse(number, "the table " + table + " is not named in the header");
            inBlock = true;
            quoted = quotedName(table);
            continue;
        }
        if (startsWith(line, "** END ")) {
            // Unlike BEGIN, the END name must match the block's name byte for byte.
            if (!inBlock || line.substr(7) != table)
                return refuse(number, "\"** END\" without its \"** BEGIN\"");
            inBlock = false;
            continue;
        }
        if (startsWith(line, "** TRIGGER ")) {
            // "** TRIGGER length sql_mode", then the statement of that many bytes and a line end.
            std::string_view rest = line.substr(11);
            size_t length = 0;
            // For "** TRIGGER 42 STRICT_TRANS_TABLES", length is 42 and mode is "
            // STRICT_TRANS_TABLES". Anything after the digits must be empty or start with a space.
            // The length is checked against the bytes left before any substr.
            auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), length);
            std::string_view mode = rest.substr(static_cast<size_t>(p - rest.data()));
            if (ec != std::errc() || (!mode.empty() && mode.front() != ' ') || !inBlock ||
                length > text.size() - at)
                return refuse(number, "a damaged trigger");
            std::string_view sql = text.substr(at, length);
            // The trigger text is checked ignoring case: it must start with the word CREATE and
            // contain TRIGGER.
            if (!startsWithWord(sql, "CREATE") || !containsText(sql, "TRIGGER"))
                return refuse(number, "a trigger that is no CREATE TRIGGER");
            // The trigger text starts on the line after its marker, hence number + 1.
            BackupStatement s{BackupStatement::Kind::Trigger, sql, table, {}, {}, number + 1};
            if (!mode.empty()) s.sqlMode = std::string(mode.substr(1));
            out.statements.push_back(std::move(s));
            // Counting the line feeds inside the text keeps later line numbers right, because its
            // lines are skipped here rather than read by the loop.
            number += static_cast<long long>(std::count(sql.begin(), sql.end(), '\n'));
            at += length;
            // Exactly one line end must follow the counted bytes; otherwise the length and the
            // text disagree.
            if (text.substr(at, 2) == "\r\n")
                at += 2;
            else if (text.substr(at, 1) == "\n")
                at += 1;
            else
                return refuse(number, "a damaged trigger");
            ++number;
            continue;
        }
        // This prefix is matched with its exact case, and 30 is its length. The statement is only
        // accepted outside any block, with a single valid name.
        if (startsWith(line, "CREATE DATABASE IF NOT EXISTS ")) {
            if (!line.empty() && line.back() == ';') line.remove_suffix(1);
            std::string name = databaseName(line.substr(30));
            if (inBlock || name.empty())
                return refuse(number, "a CREATE DATABASE out of place or with a damaged name");
            out.statements.push_back(
                {BackupStatement::Kind::CreateDatabase, line, {}, name, {}, number});
            continue;
        }
        if (!looksLikeStatement(line)) continue;  // comments, markers, the footer
        if (!line.empty() && line.back() == ';') line.remove_suffix(1);
        using K = BackupStatement::Kind;
        std::optional<K> kind;
        // Every statement word that reaches this point must lie inside a table's block.
        if (!inBlock) return refuse(number, "a statement outside the block of any table");
        // Each kind must name the block's quoted table in its fixed form. DROP, LOCK and UNLOCK
        // must match exactly; CREATE TABLE and INSERT need only the matching prefix; a view needs
        // CREATE, " VIEW ", the quoted name and " AS ".
        if (line == "DROP TABLE IF EXISTS " + quoted || line == "DROP VIEW IF EXISTS " + quoted)
            kind = K::DropTable;
        else if (startsWith(line, "CREATE TABLE " + quoted + " ("))
            kind = K::CreateTable;
        else if (startsWith(line, "CREATE ") && containsText(line, " VIEW ") &&
                 line.find(" VIEW " + quoted + " AS ") != std::string_view::npos)
            kind = K::View;
        else if (line == "LOCK TABLES " + quoted + " WRITE")
            kind = K::Lock;
        else if (startsWith(line, "INSERT INTO " + quoted + " ("))
            kind = K::Insert;
        else if (line == "UNLOCK TABLES")
            kind = K::Unlock;
        // Only the first 60 bytes of the line are quoted in the error.
        if (!kind)
            return refuse(number, "a statement that is not part of the backup of the table " +
                                      table + ": " + std::string(line.substr(0, 60)));
        out.statements.push_back({*kind, line, table, {}, {}, number});
    }
    out.lines = number;
    // Each of these checks still runs when every line was read without error.
    if (out.tables.empty()) return refuse(0, notBackup);
    if (inBlock) return refuse(number, "the block of " + table + " has no \"** END\"");
    if (out.statements.empty()) return refuse(0, "the backup holds no statement to replay");
    return out;
}

}  // namespace brovan
