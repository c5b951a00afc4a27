#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/script_statements.h"

namespace brovan {

// The words, literals and symbols of an SQL text, as the server reads them: quoted texts,
// backquoted names and comments are single tokens, so nothing inside them is taken for a
// keyword. Blanks between tokens are not tokens.
enum class SqlTokenKind {
    Word,        // a name, keyword or number
    Text,        // '...' or "..."
    Name,        // `...`
    Symbol,      // one character: ( ) , . ; = and the like
    Comment,     // -- ..., # ..., /* ... */
    Executable,  // /*! ... */ and /*M! ... */: the server runs what they hold
};

struct SqlToken {
    SqlTokenKind kind;
    size_t begin;  // offsets into the text
    size_t end;
};

// backslashEscapes: whether a backslash escapes the next character in a quoted text, as
// it does unless the session's sql_mode holds NO_BACKSLASH_ESCAPES.
std::vector<SqlToken> sqlTokens(std::string_view sql, bool backslashEscapes = true);

// The end of the quoted text (', ", `) that starts at `at`: one past its closing quote.
// Backslash escapes (not in backquotes, and only with backslashEscapes) and a doubled
// quote stay inside; an unclosed one runs to the end.
size_t quotedEnd(std::string_view s, size_t at, bool backslashEscapes = true);

// Where a line comment starts at i: "#", or "--" followed by a blank, a control character
// or the end of the text.
bool lineCommentAt(std::string_view s, size_t i);

// The end of the comment "/*...*/" that starts at `at` (one past "*/"). An executable one
// ("/*!", "/*M!") is read as statement text, so a quoted "*/" inside it does not end it.
size_t blockCommentEnd(std::string_view s, size_t at, bool backslashEscapes = true);

// The clauses of one SELECT, each as written (without its keywords and outer blanks,
// comments removed). complete is false when the text holds anything the clauses cannot
// carry back (not a SELECT, UNION, INTO, FOR UPDATE, a second statement, ...): rebuilding
// it would change its meaning.
struct SelectClauses {
    bool select = false;
    bool complete = false;
    std::vector<std::string> columns;  // at top-level commas, select options in the first
    std::vector<std::string> tables;   // at top-level commas; a join stays one entry
    std::string where, group, having, order, limit;
    bool hasFrom = false, hasWhere = false, hasGroup = false, hasHaving = false, hasOrder = false,
         hasLimit = false;
};

SelectClauses parseSelect(std::string_view sql);

// A SELECT from clauses, every text as given ("*" for no columns).
std::string buildSelect(const std::vector<std::string>& columns,
                        const std::vector<std::string>& tables, const std::string& where,
                        const std::string& group, const std::string& having,
                        const std::string& order, const std::string& limit);

// The table named by one entry of a FROM list, as written and without its alias, when the
// entry names one table ("t", "db.t", "`my t` AS x"); nothing for a join or a subquery.
std::optional<std::string> singleTableOf(std::string_view entry);

// The one column an ORDER BY text sorts on, when it is a plain name with an optional ASC;
// lower case, without backquotes.
std::optional<std::string> plainOrderColumn(std::string_view order);

// A name between backquotes: reserved words and any other name work in every SQL mode.
std::string quotedName(std::string_view name);

}  // namespace brovan
