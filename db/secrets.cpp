#include "db/secrets.h"

#include "db/internal/sql_tokens.h"
#include "db/internal/text_util.h"

#include <algorithm>
#include <utility>

namespace brovan {

namespace {

// [begin, end) of a secret in the statement; close: the quote an unclosed text lacks.
struct Range {
    size_t first, second;
    char close = 0;
    bool operator<(const Range& o) const {
        return first < o.first || (first == o.first && second < o.second);
    }
};

bool endsWithPassword(std::string_view word) {
    return word.ends_with("PASSWORD");
}

// A token the server reads, with offsets into the whole statement.
struct Token {
    SqlTokenKind kind;
    size_t begin, end;
};

// The tokens the server reads: comments left out, executable comments opened up.
void readTokens(std::string_view s, size_t offset, bool backslashEscapes, std::vector<Token>& out) {
    for (const SqlToken& t : sqlTokens(s, backslashEscapes)) {
        if (t.kind == SqlTokenKind::Comment) continue;
        if (t.kind != SqlTokenKind::Executable) {
            out.push_back({t.kind, offset + t.begin, offset + t.end});
            continue;
        }
        // "/*!", "/*M!", then a version of digits; "*/" ends it unless the text is cut.
        size_t b = t.begin + (s[t.begin + 2] == 'M' ? 4 : 3);
        while (b < t.end && s[b] >= '0' && s[b] <= '9') ++b;
        size_t e = t.end;
        if (e - b >= 2 && s.substr(e - 2, 2) == "*/") e -= 2;
        if (b < e) readTokens(s.substr(b, e - b), offset + b, backslashEscapes, out);
    }
}

// A word that only says how to read the literal after it: _utf8mb4'x', N'x', X'..', B'..'.
bool introducer(std::string_view s, const std::vector<Token>& t, size_t i) {
    if (t[i].kind != SqlTokenKind::Word || i + 1 >= t.size() || t[i + 1].kind != SqlTokenKind::Text)
        return false;
    std::string_view w = s.substr(t[i].begin, t[i].end - t[i].begin);
    if (w.front() == '_') return true;
    return w.size() == 1 && t[i].end == t[i + 1].begin &&
           std::string_view("NnXxBb").find(w.front()) != std::string_view::npos;
}

// The secrets of the statement as read with or without backslash escapes.
void secretsOf(std::string_view s, bool backslashEscapes, std::vector<Range>& out) {
    std::vector<Token> t;
    readTokens(s, 0, backslashEscapes, t);
    // A word upper-cased; a backquoted name as its letters (`password` = 'x').
    auto word = [&](size_t i) {
        std::string_view w = s.substr(t[i].begin, t[i].end - t[i].begin);
        if (t[i].kind == SqlTokenKind::Name && w.size() >= 2)
            return text::upperAscii(w.substr(1, w.size() - 2));
        return t[i].kind == SqlTokenKind::Word ? text::upperAscii(w) : std::string();
    };
    auto symbol = [&](size_t i, char c) {
        return t[i].kind == SqlTokenKind::Symbol && s[t[i].begin] == c;
    };
    bool identified = false;   // IDENTIFIED seen: BY / USING / AS introduce a secret
    bool setPassword = false;  // SET PASSWORD ... = 'x'
    size_t first = 0;          // the statement's first token
    std::vector<bool> secret(t.size(), false);
    for (size_t i = 0; i < t.size(); ++i) {
        if (symbol(i, ';')) {
            identified = setPassword = false;
            first = i + 1;
            continue;
        }
        const std::string w = word(i);
        if (w == "IDENTIFIED") identified = true;
        if (i == first + 1 && w == "PASSWORD" && word(first) == "SET") setPassword = true;
        const bool text = t[i].kind == SqlTokenKind::Text;
        if (!text && t[i].kind != SqlTokenKind::Word) continue;
        // What stands before it, past opening brackets, equals signs and introducers.
        bool equals = false;
        size_t k = i;
        while (k > first) {
            --k;
            if (symbol(k, '(')) continue;
            if (symbol(k, '=')) {
                equals = true;
                continue;
            }
            if (introducer(s, t, k)) continue;
            break;
        }
        bool masked = false;
        if (k < i && !(k == first && (symbol(k, '(') || symbol(k, '=') || introducer(s, t, k)))) {
            const std::string before = word(k);
            const bool by = identified && (before == "BY" || before == "USING" || before == "AS");
            if (text) {
                masked = endsWithPassword(before) || by || (setPassword && equals) ||
                         secret[k];  // 'a' 'b' is one text
            } else if (k + 1 == i && by && !endsWithPassword(w) && !introducer(s, t, i)) {
                masked = true;  // a bare word where a password belongs
            }
        }
        if (!masked) continue;
        secret[i] = true;
        if (!text) {
            out.push_back({t[i].begin, t[i].end});
            continue;
        }
        const char q = s[t[i].begin];
        const bool closed = t[i].end - t[i].begin >= 2 && s[t[i].end - 1] == q;
        out.push_back({t[i].begin + 1, closed ? t[i].end - 1 : t[i].end, closed ? '\0' : q});
    }
}

}  // namespace

MaskedStatement maskSecrets(std::string_view s) {
    // The server reads backslashes one way or the other (NO_BACKSLASH_ESCAPES): what is a
    // secret in either reading is masked.
    std::vector<Range> ranges;
    secretsOf(s, true, ranges);
    secretsOf(s, false, ranges);
    std::sort(ranges.begin(), ranges.end());
    MaskedStatement out;
    for (const Range& r : ranges)
        if (r.second > r.first) out.secrets.emplace_back(s.substr(r.first, r.second - r.first));
    std::vector<Range> merged;
    for (const Range& r : ranges) {
        if (r.first == r.second) continue;  // an empty text hides nothing
        if (!merged.empty() && r.first <= merged.back().second) {
            if (r.second >= merged.back().second) merged.back().close = r.close;
            merged.back().second = std::max(merged.back().second, r.second);
        } else {
            merged.push_back(r);
        }
    }
    size_t at = 0;
    for (const Range& r : merged) {
        out.text.append(s.substr(at, r.first - at));
        out.text += "***";
        if (r.close) out.text += r.close;  // shown closed, as a text cut short reads
        at = r.second;
    }
    out.text.append(s.substr(at));
    // Longer secrets first, so that scrubbing never leaves the rest of one behind.
    std::sort(out.secrets.begin(), out.secrets.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    return out;
}

std::string scrubSecrets(std::string_view cText, std::string_view cStatement) {
    std::string text = maskSecrets(cText).text;
    if (cStatement.empty()) return text;
    for (const std::string& secret : maskSecrets(cStatement).secrets) {
        for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

}  // namespace brovan
