/*
 * Classifies statement text by its leading words. commitsByItself decides whether the server ends
 * the open transaction around a statement; it reads up to four upper-cased words through
 * collectWords, which walks sqlTokens output and looks inside executable comments. keepsTableKeys
 * decides whether text is a single statement that starts with one of a fixed set of words, and it
 * scans raw characters instead.
 */
#include "db/internal/commit_statements.h"

#include <string>
#include <vector>

#include "db/internal/sql_tokens.h"
#include "db/internal/text_util.h"

namespace brovan {

namespace {

// The words of a statement up to its first symbol or text, upper case; an executable
// comment counts with what it holds, as the server runs that.
void collectWords(std::string_view sql, std::vector<std::string>& words) {
    for (const SqlToken& t : sqlTokens(sql)) {
        std::string_view text = sql.substr(t.begin, t.end - t.begin);
        if (t.kind == SqlTokenKind::Comment) continue;
        if (t.kind == SqlTokenKind::Executable) {
            // /*!50001 ... */ or /*M!100100 ... */: the version number is not a word.
            size_t from = text.find('!') + 1;
            while (from < text.size() && text[from] >= '0' && text[from] <= '9') ++from;
            size_t to = text.size() >= 2 && text.ends_with("*/") ? text.size() - 2 : text.size();
            collectWords(text.substr(from, to > from ? to - from : 0), words);
            if (words.size() >= 4) return;
            continue;
        }
        // Collection stops at the first token that is not a word, a comment or an executable
        // comment.
        if (t.kind != SqlTokenKind::Word) return;
        words.push_back(text::upperAscii(text));
        if (words.size() >= 4) return;
    }
}

bool has(const std::vector<std::string>& words, size_t i, std::string_view w) {
    return i < words.size() && words[i] == w;
}

}  // namespace

bool commitsByItself(std::string_view sql) {
    std::vector<std::string> words;
    collectWords(sql, words);
    if (words.empty()) return false;
    const std::string& first = words[0];
    if (first == "CREATE" || first == "DROP") {
        size_t i = 1;
        // OR REPLACE is skipped, so CREATE OR REPLACE TEMPORARY TABLE is still seen as temporary
        // and returns false.
        if (has(words, i, "OR") && has(words, i + 1, "REPLACE")) i += 2;
        return !has(words, i, "TEMPORARY");
    }
    for (const char* w : {"ALTER", "RENAME", "TRUNCATE", "GRANT", "REVOKE", "LOCK", "UNLOCK",
                          "ANALYZE", "OPTIMIZE", "REPAIR", "CHECK", "CACHE", "FLUSH", "RESET",
                          "INSTALL", "UNINSTALL", "BEGIN", "COMMIT", "XA"})
        if (first == w) return true;
    if (first == "START") return has(words, 1, "TRANSACTION");
    // ROLLBACK TO and ROLLBACK WORK TO leave the transaction open, while a plain ROLLBACK ends it.
    if (first == "ROLLBACK") return !has(words, 1, "TO") && !has(words, 2, "TO");
    if (first == "LOAD") return has(words, 1, "INDEX");
    if (first == "SET") {
        // Only words 1 to 3 are seen here, since collection stops at four words.
        for (size_t i = 1; i < words.size(); ++i)
            if (words[i] == "PASSWORD" || words[i] == "AUTOCOMMIT" || words[i] == "ROLE")
                return true;
        return false;
    }
    return false;
}

bool keepsTableKeys(std::string_view sql) {
    size_t i = 0;
    while (i < sql.size() && (sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\n' || sql[i] == '\r'))
        ++i;
    size_t end = i;
    while (end < sql.size() &&
           ((sql[end] >= 'a' && sql[end] <= 'z') || (sql[end] >= 'A' && sql[end] <= 'Z')))
        ++end;
    const std::string word = text::upperAscii(sql.substr(i, end - i));
    // A second statement (a ";" in a text is taken for one too: that only costs a re-read).
    size_t semi = sql.find(';');
    if (semi != std::string_view::npos &&
        sql.find_first_not_of(" \t\r\n;", semi) != std::string_view::npos)
        return false;
    if (word == "BEGIN") {
        // BEGIN NOT ATOMIC opens a compound statement; BEGIN [WORK] a transaction.
        std::string rest = text::upperAscii(sql.substr(end));
        rest.erase(0, rest.find_first_not_of(" \t\r\n"));
        rest.erase(rest.find_last_not_of(" \t\r\n;") + 1);
        // BEGIN alone or BEGIN WORK gives true, with trailing blanks and ';' ignored. BEGIN NOT
        // ATOMIC gives false.
        return rest.empty() || rest == "WORK";
    }
    for (const char* keeps :
         {"SELECT",  "INSERT", "UPDATE", "DELETE", "REPLACE", "SHOW",     "DESCRIBE", "DESC",
          "EXPLAIN", "WITH",   "VALUES", "TABLE",  "COMMIT",  "ROLLBACK", "START",    "SAVEPOINT",
          "RELEASE", "LOCK",   "UNLOCK", "DO",     "HANDLER", "CHECKSUM"})
        if (word == keeps)
            return end == sql.size() ||
                   !((sql[end] >= '0' && sql[end] <= '9') || sql[end] == '_' || sql[end] == '$');
    return false;
}

}  // namespace brovan
