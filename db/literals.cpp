#include "db/literals.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "db/binding/mysql_binding.h"
#include "db/internal/sql_tokens.h"
#include "db/internal/text_util.h"
#include "db/registry.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

namespace {

// Escaped for the connection that will run the statement: the one given, else the default
// server's. Only without any connection is the text escaped for the default mode.
std::string escaped(std::string_view text, const ConnectionHandle& h) {
    if (h) return MYSQLESCAPE(text, h);
    if (auto server = GETSERVERDEFAULT(); server && server->hMysql)
        return MYSQLESCAPE(text, server->hMysql);
    return VAL2ESCAPE(text);
}

// A value read as a number for an N column; nothing when it has none.
std::optional<Number> asNumber(const Value& v) {
    if (v.isNumber()) return v.number();
    if (v.isLogical()) return Number(v.logicalNumber());
    if (v.isText() && !text::trimSpaces(v.text()).empty()) return Number::fromText(v.text());
    if (v.isDate() && !v.date().isEmpty()) return Number::fromText(v.date().toKey());
    return std::nullopt;
}

std::string numberText(const Number& n) {
    std::string text = n.literal();
    // A computed infinity or NaN has no literal.
    if (text.find_first_of("ainAIN") != std::string::npos) return "NULL";
    return text;
}

}  // namespace

std::string CLIPVALUE2SQL(const Value& v, std::optional<char> cKind, bool lQuote, bool lNotNull,
                          const ConnectionHandle& h) {
    const std::string q = lQuote ? "'" : "";
    // No value is SQL NULL whatever the column: the one way to write NULL into any column.
    if (v.isNone()) return "NULL";
    char kind = cKind ? *cKind : v.Kind();
    switch (kind) {
        case 'N':
        case 'I': {
            auto n = asNumber(v);
            if (n) return numberText(*n);
            return lNotNull ? "0" : "NULL";
        }
        case 'D': {
            Date d = v.toDate();
            if (!d.isEmpty()) return q + d.toSql() + q;
            return lNotNull ? q + "    -  -  " + q : "NULL";
        }
        case 'C': {
            std::string text = std::string(text::trimSpaces(v.toText()));
            if (text.empty() && !lNotNull) return "NULL";
            return q + escaped(text, h) + q;
        }
        case 'M': {
            std::string text = v.toText();
            if (text.empty()) return q + q;
            return q + escaped(text, h) + q;
        }
        case 'L':
            if (v.isLogical()) return v.logical() ? std::to_string(v.logicalNumber()) : "0";
            return v.toBool() ? "1" : "0";
        case 'T': {
            if (v.isText()) {
                // A timestamp read from a row is text: it goes back quoted, not as a number.
                std::string text = std::string(text::trimSpaces(v.text()));
                if (text.empty()) return "NULL";
                return q + escaped(text, h) + q;
            }
            auto n = asNumber(v);
            if (!n || n->toDouble() < 0) return "NULL";
            return numberText(*n);
        }
        default:
            return q + q;
    }
}

namespace {

std::string hexLiteral(std::string_view bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out = "X'";
    out.reserve(bytes.size() * 2 + 3);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out + "'";
}

// Digits, sign, point and exponent only: safe to paste bare.
bool plainNumber(std::string_view raw) {
    if (raw.empty()) return false;
    for (char c : raw)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'))
            return false;
    return true;
}

// FLOAT, and DOUBLE with fixed decimals, come as rounded digits: compared as the server
// writes them, they find the value read.
bool roundedReal(const FieldDesc& f) {
    return f.type == 4 || (f.type == 5 && f.decimals < 31);
}

bool textType(const FieldDesc& f) {
    return !f.binary && (f.type == 15 || f.type == 245 || (f.type >= 247 && f.type <= 254));
}

}  // namespace

std::string storedLiteral(const FieldDesc& f, std::string_view raw, bool lNull,
                          const ConnectionHandle& h) {
    if (lNull) return "NULL";
    if (f.binary) return hexLiteral(raw);
    if (f.type == kBitType) return std::to_string(bitValue(raw));
    if (numericType(f.type) && plainNumber(raw)) return std::string(raw);
    return "'" + escaped(raw, h) + "'";
}

std::string storedValueMatch(const FieldDesc& f, std::string_view raw, bool lNull,
                             const ConnectionHandle& h) {
    const std::string name = quotedName(f.name);
    if (f.type == 255) return {};
    if (lNull) return name + " IS NULL";
    if (roundedReal(f)) return "CAST(" + name + " AS CHAR) <=> '" + escaped(raw, h) + "'";
    // The connection speaks utf8mb4: both sides as its bytes, compared as bytes.
    if (textType(f))
        return "CAST(CONVERT(" + name + " USING utf8mb4) AS BINARY) <=> CAST('" + escaped(raw, h) +
               "' AS BINARY)";
    return name + " <=> " + storedLiteral(f, raw, false, h);
}

std::string columnLiteral(const FieldDesc& f, const Value& v, const ConnectionHandle& h) {
    if (v.isNone()) return "NULL";
    if (f.binary && !v.isArray() && !v.isMap()) return hexLiteral(v.toText());
    // A TINYINT or BIT read as logical still holds numbers.
    if (f.kind == 'L' && v.isNumber()) return CLIPVALUE2SQL(v, 'N', true, false, h);
    // A long text keeps its blanks.
    if (f.kind == 'M' && v.isText()) return CLIPVALUE2SQL(v, 'M', true, false, h);
    return CLIPVALUE2SQL(v, std::nullopt, true, (f.flags & 1) != 0, h);
}

Date SQLDATE2CLIP(std::string_view text) {
    // "YYYY-MM-DD" as the server sends it, read without the general parse.
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        auto digit = [&](size_t i) { return static_cast<unsigned>(text[i]) - '0'; };
        unsigned v[8] = {digit(0), digit(1), digit(2), digit(3),
                         digit(5), digit(6), digit(8), digit(9)};
        // One check of all eight digits instead of a branch per byte.
        if (((v[0] > 9) | (v[1] > 9) | (v[2] > 9) | (v[3] > 9) | (v[4] > 9) | (v[5] > 9) |
             (v[6] > 9) | (v[7] > 9)) == 0) {
            int y = static_cast<int>(v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3]);
            unsigned m = v[4] * 10 + v[5];
            unsigned d = v[6] * 10 + v[7];
            if (m < 1 || d < 1) return Date();
            return Date::fromYmd(y, m, d);
        }
    }
    if (text.size() < 8) return Date();
    auto num = [](std::string_view s) {
        int v = -1;
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return ec == std::errc() && p == s.data() + s.size() ? v : -1;
    };
    int y = num(text.substr(0, 4));
    int m = num(text.substr(5, 2));
    int d = num(text.substr(text.size() - 2));
    if (y < 0 || m < 1 || d < 1) return Date();
    return Date::fromYmd(y, static_cast<unsigned>(m), static_cast<unsigned>(d));
}

std::string CLIP2STR(const Value& v, std::string_view picture) {
    if (v.isLogical()) return v.logical() ? ".T." : ".F.";
    if (v.isDate()) {
        Date d = v.date();
        if (picture.find("@E") != std::string_view::npos && !d.isEmpty()) {
            char buf[16];
            std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", d.day(), d.month(), d.year());
            return buf;
        }
        return d.toText();
    }
    if (v.isNumber()) {
        size_t dot = picture.find('.');
        if (picture.empty() || picture.find('9') == std::string_view::npos)
            return v.number().toText();
        int decimals = 0;
        if (dot != std::string_view::npos)
            while (dot + 1 + decimals < picture.size() && picture[dot + 1 + decimals] == '9')
                ++decimals;
        return fixedText(v.number().toDouble(), decimals);
    }
    return v.toText();
}

std::string SQLSTRINGFROMARRAY(const std::vector<std::string>& aNames) {
    std::string out;
    for (size_t i = 0; i < aNames.size(); ++i) {
        if (i) out += ", ";
        out += B_LOWERCASE(aNames[i]);
    }
    return out;
}

std::vector<std::string> ARRAYFROMSQLSTRING(std::string_view cText) {
    std::vector<std::string> parts;
    if (cText.empty()) return parts;
    size_t start = 0;
    for (;;) {
        size_t at = cText.find(',', start);
        parts.emplace_back(
            cText.substr(start, at == std::string_view::npos ? cText.npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

ValueArray CHECKARRAY(const ValueArray& aList) {
    if (aList.size() == 1 && aList[0].isArray()) return aList[0].array();
    return aList;
}

std::vector<std::string> textsOf(const ValueArray& aList) {
    std::vector<std::string> out;
    out.reserve(aList.size());
    for (const Value& v : aList) out.push_back(v.toText());
    return out;
}

}  // namespace brovan
