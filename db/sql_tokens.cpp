#include "db/internal/sql_tokens.h"

#include <algorithm>

#include "db/internal/text_util.h"

namespace brovan {

namespace {

// Bytes from 0x80 up count as word bytes, so a multibyte UTF-8 name stays one Word token.
bool wordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c >= 0x80;
}

bool blankByte(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

// s[at] must be the opening quote; the result is one past the closing quote, or s.size() when the
// quote never closes. A doubled quote is kept inside: for "'a''b' x" at 0 the pair at 2 and 3 is
// stepped over and 6 is returned. A backslash skips the next byte only when backslashEscapes is
// set, and never in backquoted names.
size_t quotedEnd(std::string_view s, size_t at, bool backslashEscapes) {
    char q = s[at];
    size_t i = at + 1;
    while (i < s.size()) {
        if (s[i] == '\\' && q != '`' && backslashEscapes) {
            i += 2;
        } else if (s[i] == q) {
            if (i + 1 < s.size() && s[i + 1] == q) {
                i += 2;
            } else {
                return i + 1;
            }
        } else {
            ++i;
        }
    }
    return s.size();
}

// "--" starts a comment only at the end of the text or before a blank or control byte, so "1--1"
// stays 1 - -1.
bool lineCommentAt(std::string_view s, size_t i) {
    if (s[i] == '#') return true;
    if (s[i] != '-' || i + 1 >= s.size() || s[i + 1] != '-') return false;
    if (i + 2 == s.size()) return true;
    // The server takes any control character after the two dashes as a blank.
    const auto c = static_cast<unsigned char>(s[i + 2]);
    return blankByte(c) || c < 0x20 || c == 0x7f;
}

size_t blockCommentEnd(std::string_view s, size_t at, bool backslashEscapes) {
    const bool runs = (at + 2 < s.size() && s[at + 2] == '!') ||
                      (at + 3 < s.size() && s[at + 2] == 'M' && s[at + 3] == '!');
    size_t i = at + 2;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '*' && i + 1 < s.size() && s[i + 1] == '/') return i + 2;
        if (runs && (c == '\'' || c == '"' || c == '`')) {
            i = quotedEnd(s, i, backslashEscapes);
        } else {
            ++i;
        }
    }
    return s.size();
}

// Symbols are single bytes, so "<=" gives two tokens; a line comment stops before its newline,
// which is then skipped as a blank. Unclosed quotes and comments still give one token reaching to
// the end of the text. "a.b" gives Word, Symbol, Word.
std::vector<SqlToken> sqlTokens(std::string_view s, bool backslashEscapes) {
    std::vector<SqlToken> out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (blankByte(c)) {
            ++i;
            continue;
        }
        size_t b = i;
        SqlTokenKind kind = SqlTokenKind::Symbol;
        if (c == '\'' || c == '"') {
            kind = SqlTokenKind::Text;
            i = quotedEnd(s, i, backslashEscapes);
        } else if (c == '`') {
            kind = SqlTokenKind::Name;
            i = quotedEnd(s, i, backslashEscapes);
        } else if (lineCommentAt(s, i)) {
            kind = SqlTokenKind::Comment;
            size_t nl = s.find('\n', i);
            i = nl == std::string_view::npos ? s.size() : nl;
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            bool runs = (i + 2 < s.size() && s[i + 2] == '!') ||
                        (i + 3 < s.size() && s[i + 2] == 'M' && s[i + 3] == '!');
            kind = runs ? SqlTokenKind::Executable : SqlTokenKind::Comment;
            i = blockCommentEnd(s, i, backslashEscapes);
        } else if (wordByte(c)) {
            kind = SqlTokenKind::Word;
            while (i < s.size() && wordByte(static_cast<unsigned char>(s[i]))) ++i;
        } else {
            ++i;
        }
        out.push_back({kind, b, i});
    }
    return out;
}

namespace {

// The enumerators are in the order a SELECT writes its clauses; finish compares them with <= to
// notice a clause repeated or out of place.
enum class Clause { Columns, From, Where, Group, Having, Order, Limit };

class Parser {
public:
    explicit Parser(std::string_view sql) : sql_(sql), tokens_(sqlTokens(sql)) {}

    // select stays false unless the first token that is not a comment is SELECT. Keywords inside
    // parentheses are skipped, so the FROM in "WHERE x IN (SELECT y FROM u)" stays part of the
    // WHERE text.
    SelectClauses run() {
        SelectClauses out;
        size_t first = next(0);
        if (first >= tokens_.size() || !isWord(first, "SELECT")) return out;
        out.select = true;
        out.complete = true;
        // Top-level clause starts: (clause, first token of its text).
        std::vector<std::pair<Clause, size_t>> starts{{Clause::Columns, first + 1}};
        // ends[k] pairs with starts[k]: a new clause's keyword closes the text of the one before
        // it.
        std::vector<size_t> ends;  // the token that ends each clause's text
        int depth = 0;
        for (size_t i = first + 1; i < tokens_.size(); ++i) {
            const SqlToken& t = tokens_[i];
            if (t.kind == SqlTokenKind::Symbol) {
                char c = sql_[t.begin];
                if (c == '(') ++depth;
                if (c == ')') --depth;
                // Only comments may follow a top-level semicolon for the clauses to stay complete.
                if (c == ';' && depth == 0) {
                    // A second statement cannot be carried by the clauses.
                    if (next(i + 1) < tokens_.size()) out.complete = false;
                    ends.push_back(i);
                    return finish(out, starts, ends);
                }
                continue;
            }
            if (depth != 0 || t.kind != SqlTokenKind::Word || !keywordPlace(i)) continue;
            std::string w = text::upperAscii(text(i));
            std::optional<Clause> clause;
            size_t skip = 1;
            if (w == "FROM") clause = Clause::From;
            if (w == "WHERE") clause = Clause::Where;
            if (w == "HAVING") clause = Clause::Having;
            if (w == "LIMIT") clause = Clause::Limit;
            if ((w == "GROUP" || w == "ORDER") && isWord(next(i + 1), "BY")) {
                clause = w == "GROUP" ? Clause::Group : Clause::Order;
                skip = next(i + 1) - i + 1;
            }
            // These words start no clause: their text stays inside the current clause, and only
            // the complete flag records them.
            if (w == "UNION" || w == "INTERSECT" || w == "EXCEPT" || w == "INTO" || w == "FOR" ||
                w == "LOCK" || w == "PROCEDURE" || w == "WINDOW")
                out.complete = false;
            if (!clause) continue;
            ends.push_back(i);
            starts.emplace_back(*clause, i + skip);
            i += skip - 1;
        }
        // The last clause runs to the end of the tokens.
        ends.push_back(tokens_.size());
        return finish(out, starts, ends);
    }

private:
    // starts and ends have the same length, since every start after the first is pushed with the
    // end of the one before, and run adds the last end. A repeated clause overwrites the earlier
    // one and clears complete: in "SELECT a WHERE x WHERE y", where becomes "y".
    SelectClauses& finish(SelectClauses& out, const std::vector<std::pair<Clause, size_t>>& starts,
                          const std::vector<size_t>& ends) {
        // Each kind of clause once, in the order of a SELECT.
        std::vector<Clause> seen;
        for (size_t k = 0; k < starts.size(); ++k) {
            auto [clause, b] = starts[k];
            size_t e = ends[k];
            if (!seen.empty() && clause <= seen.back()) out.complete = false;
            seen.push_back(clause);
            switch (clause) {
                case Clause::Columns:
                    out.columns = split(b, e);
                    break;
                case Clause::From:
                    out.tables = split(b, e);
                    out.hasFrom = true;
                    break;
                case Clause::Where:
                    out.where = join(b, e);
                    out.hasWhere = true;
                    break;
                case Clause::Group:
                    out.group = join(b, e);
                    out.hasGroup = true;
                    break;
                case Clause::Having:
                    out.having = join(b, e);
                    out.hasHaving = true;
                    break;
                case Clause::Order:
                    out.order = join(b, e);
                    out.hasOrder = true;
                    break;
                case Clause::Limit:
                    out.limit = join(b, e);
                    out.hasLimit = true;
                    break;
            }
        }
        return out;
    }

    // The first token at or after i that is not a comment.
    size_t next(size_t i) const {
        while (i < tokens_.size() && tokens_[i].kind == SqlTokenKind::Comment) ++i;
        return i;
    }

    std::string_view text(size_t i) const {
        return sql_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin);
    }

    bool isWord(size_t i, const char* w) const {
        return i < tokens_.size() && tokens_[i].kind == SqlTokenKind::Word &&
               text::upperAscii(text(i)) == w;
    }

    // A word right after a dot or an @ is a name (t.order, @limit), never a keyword.
    bool keywordPlace(size_t i) const {
        // A dot or @ counts only when it touches the word; "t . order" still reads ORDER as a
        // keyword.
        if (i == 0) return true;
        const SqlToken& prev = tokens_[i - 1];
        if (prev.kind != SqlTokenKind::Symbol || prev.end != tokens_[i].begin) return true;
        char c = sql_[prev.begin];
        return c != '.' && c != '@';
    }

    // Tokens b..e as written, comments removed (those the server runs stay).
    std::string join(size_t b, size_t e) const {
        std::string out;
        // Two minus signs that a comment kept apart from a blank stay glued to what
        // follows: "1--/**/1" is 1 - -1, and "1-- 1" would be a comment.
        auto blank = [&](std::string_view gap) {
            if (out.size() >= 2 && out.ends_with("--")) return;
            out.append(gap);
        };
        for (size_t i = b; i < e; ++i) {
            if (i > b)
                blank(sql_.substr(tokens_[i - 1].end, tokens_[i].begin - tokens_[i - 1].end));
            if (tokens_[i].kind == SqlTokenKind::Comment)
                blank(" ");
            else
                out.append(text(i));
        }
        return std::string(text::trimAsciiSpace(out));
    }

    // Only commas at depth zero split items. An empty range gives no items, but "a," gives "a" and
    // an empty last item.
    std::vector<std::string> split(size_t b, size_t e) const {
        std::vector<std::string> parts;
        int depth = 0;
        size_t from = b;
        for (size_t i = b; i < e; ++i) {
            if (tokens_[i].kind != SqlTokenKind::Symbol) continue;
            char c = sql_[tokens_[i].begin];
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if (c == ',' && depth == 0) {
                parts.push_back(join(from, i));
                from = i + 1;
            }
        }
        if (from < e || !parts.empty()) parts.push_back(join(from, e));
        return parts;
    }

    std::string_view sql_;
    std::vector<SqlToken> tokens_;
};

}  // namespace

SelectClauses parseSelect(std::string_view sql) {
    return Parser(sql).run();
}

// Items are trimmed and joined with ", ". An empty column list becomes "*", and an empty clause
// string leaves that clause out. No columns, tables {" t "} and where "x=1" give "SELECT * FROM t
// WHERE x=1".
std::string buildSelect(const std::vector<std::string>& columns,
                        const std::vector<std::string>& tables, const std::string& where,
                        const std::string& group, const std::string& having,
                        const std::string& order, const std::string& limit) {
    auto list = [](const std::vector<std::string>& items) {
        std::string out;
        for (size_t i = 0; i < items.size(); ++i) {
            if (i) out += ", ";
            out += std::string(text::trimAsciiSpace(items[i]));
        }
        return out;
    };
    std::string cols = list(columns);
    std::string sql = "SELECT " + (cols.empty() ? std::string("*") : cols);
    std::string from = list(tables);
    if (!from.empty()) sql += " FROM " + from;
    if (!where.empty()) sql += " WHERE " + where;
    if (!group.empty()) sql += " GROUP BY " + group;
    if (!having.empty()) sql += " HAVING " + having;
    if (!order.empty()) sql += " ORDER BY " + order;
    if (!limit.empty()) sql += " LIMIT " + limit;
    return sql;
}

// Accepts name or db.name, with one optional alias, with or without AS, and nothing else. It
// returns the name as written, quotes included: "`db`.`t` AS x" gives "`db`.`t`". DUAL is checked
// on the first token only.
std::optional<std::string> singleTableOf(std::string_view entry) {
    std::vector<SqlToken> t = sqlTokens(entry);
    std::erase_if(t, [](const SqlToken& k) { return k.kind == SqlTokenKind::Comment; });
    auto isName = [&](size_t i) {
        return i < t.size() && (t[i].kind == SqlTokenKind::Name || t[i].kind == SqlTokenKind::Word);
    };
    auto isDot = [&](size_t i) {
        return i < t.size() && t[i].kind == SqlTokenKind::Symbol && entry[t[i].begin] == '.';
    };
    if (!isName(0)) return std::nullopt;
    size_t end = 1;
    if (isDot(1)) {
        if (!isName(2)) return std::nullopt;
        end = 3;
    }
    size_t rest = end;
    auto word = [&](size_t i) {
        return text::upperAscii(entry.substr(t[i].begin, t[i].end - t[i].begin));
    };
    // An alias must be the last token; a word there that starts a join, hint or partition makes
    // the entry more than one table.
    if (rest < t.size() && t[rest].kind == SqlTokenKind::Word && word(rest) == "AS") ++rest;
    if (rest < t.size()) {
        // One alias, which must not be a word that starts a join or a hint.
        if (!isName(rest) || rest + 1 != t.size()) return std::nullopt;
        if (t[rest].kind == SqlTokenKind::Word) {
            std::string w = word(rest);
            for (const char* k : {"JOIN", "INNER", "LEFT", "RIGHT", "CROSS", "NATURAL",
                                  "STRAIGHT_JOIN", "USE", "FORCE", "IGNORE", "PARTITION"})
                if (w == k) return std::nullopt;
        }
    }
    if (text::upperAscii(entry.substr(t[0].begin, t[0].end - t[0].begin)) == "DUAL")
        return std::nullopt;
    return std::string(entry.substr(t[0].begin, t[end - 1].end - t[0].begin));
}

// Accepts one column, optionally followed by ASC; DESC, expressions and column positions give
// nullopt. The name comes back without its backquotes, doubled backquotes made single and ASCII
// made lowercase: "`My``Col` asc" gives "my`col".
std::optional<std::string> plainOrderColumn(std::string_view order) {
    std::vector<SqlToken> t = sqlTokens(order);
    std::erase_if(t, [](const SqlToken& k) { return k.kind == SqlTokenKind::Comment; });
    if (t.empty() || t.size() > 2) return std::nullopt;
    std::string_view first = order.substr(t[0].begin, t[0].end - t[0].begin);
    // The length check stops a longer word that begins with ASC from passing as ASC.
    if (t.size() == 2 &&
        (t[1].kind != SqlTokenKind::Word ||
         text::upperAscii(order.substr(t[1].begin, 3)) != "ASC" || t[1].end - t[1].begin != 3))
        return std::nullopt;
    std::string name;
    if (t[0].kind == SqlTokenKind::Name) {
        // The size guard keeps a lone unclosed "`" from underflowing and gives an empty name.
        std::string_view inner = first.substr(1, first.size() >= 2 ? first.size() - 2 : 0);
        for (size_t i = 0; i < inner.size(); ++i) {
            name += inner[i];
            if (inner[i] == '`' && i + 1 < inner.size() && inner[i + 1] == '`') ++i;
        }
    } else if (t[0].kind == SqlTokenKind::Word) {
        // A word starting with a digit is a position such as ORDER BY 2, not a name.
        if (first[0] >= '0' && first[0] <= '9') return std::nullopt;  // a position
        name = first;
    } else {
        return std::nullopt;
    }
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

namespace {}  // namespace

// Semicolons inside quotes and comments are not Symbol tokens, so they do not split. Each
// semicolon closes one entry, and the text after the last one adds a final entry; pieces holding
// only blanks and comments become empty strings. "a;;b;" gives "a", "", "b", "". Comments inside a
// piece with content are kept as written.
std::vector<std::string> scriptStatements(std::string_view cScript, bool backslashEscapes) {
    std::vector<std::string> statements;
    size_t start = 0;
    bool content = false;  // the piece holds more than blanks and comments
    for (const SqlToken& t : sqlTokens(cScript, backslashEscapes)) {
        if (t.kind == SqlTokenKind::Symbol && cScript[t.begin] == ';') {
            statements.push_back(
                content ? std::string(text::trimAsciiSpace(cScript.substr(start, t.begin - start)))
                        : std::string());
            start = t.end;
            content = false;
        } else if (t.kind != SqlTokenKind::Comment) {
            content = true;
        }
    }
    statements.push_back(content ? std::string(text::trimAsciiSpace(cScript.substr(start)))
                                 : std::string());
    return statements;
}

// Each backquote is doubled: a`b gives `a``b`.
std::string quotedName(std::string_view name) {
    std::string out = "`";
    for (char c : name) {
        if (c == '`') out += '`';
        out += c;
    }
    return out + "`";
}

}  // namespace brovan
