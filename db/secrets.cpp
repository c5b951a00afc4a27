#include "db/secrets.h"

#include "db/sql_tokens.h"

#include <cctype>

namespace brovan {

namespace {

bool wordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '@' ||
           c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

std::string upper(std::string_view s) {
    std::string u(s);
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool endsWithPassword(const std::string& word) {
    constexpr std::string_view kPassword = "PASSWORD";
    return word.size() >= kPassword.size() &&
           std::string_view(word).substr(word.size() - kPassword.size()) == kPassword;
}

}  // namespace

MaskedStatement maskSecrets(std::string_view s) {
    MaskedStatement out;
    out.text.reserve(s.size());
    // The last two significant tokens, upper-cased (words) or as the character itself.
    std::string prev, prev2;
    bool identified = false;   // IDENTIFIED seen: BY / USING / AS introduce a secret
    bool setPassword = false;  // SET PASSWORD ... = 'x'
    int tokens = 0;
    size_t i = 0;
    auto push = [&](std::string token) {
        prev2 = std::move(prev);
        prev = std::move(token);
        ++tokens;
    };
    auto secretFollows = [&]() {
        if (endsWithPassword(prev)) return true;
        if ((prev == "(" || prev == "=") && endsWithPassword(prev2)) return true;
        if (identified && (prev == "BY" || prev == "USING" || prev == "AS")) return true;
        return setPassword && prev == "=";
    };
    while (i < s.size()) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            out.text += c;
            ++i;
        } else if (c == '\'' || c == '"') {
            size_t end = quotedEnd(s, i);
            if (secretFollows()) {
                size_t inner = end - i >= 2 ? end - i - 2 : 0;
                if (inner > 0) out.secrets.emplace_back(s.substr(i + 1, inner));
                out.text += c;
                out.text += "***";
                out.text += c;
            } else {
                out.text.append(s.substr(i, end - i));
            }
            push("'");
            i = end;
        } else if (c == '`') {
            size_t end = quotedEnd(s, i);
            out.text.append(s.substr(i, end - i));
            push("`");
            i = end;
        } else if (wordChar(c)) {
            size_t end = i;
            while (end < s.size() && wordChar(s[end])) ++end;
            std::string_view word = s.substr(i, end - i);
            std::string up = upper(word);
            // A bare word where a password belongs (a statement the server will refuse).
            if (identified && (prev == "BY" || prev == "USING" || prev == "AS") &&
                !endsWithPassword(up)) {
                out.secrets.emplace_back(word);
                out.text += "***";
            } else {
                out.text.append(word);
            }
            if (up == "IDENTIFIED") identified = true;
            if (tokens == 1 && prev == "SET" && up == "PASSWORD") setPassword = true;
            push(std::move(up));
            i = end;
        } else {
            out.text += c;
            push(std::string(1, c));
            ++i;
        }
    }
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
