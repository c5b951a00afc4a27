/*
 * Defines numbers and dynamically typed values. Number keeps one of three forms: Whole as a long
 * long, Real as a double with a count of decimals for display, and Exact as the decimal text with
 * a double beside it. fromText and fromUnsigned choose the form, and toText, literal, isWhole,
 * decimals, toInt and operator== each branch on it. Value wraps a variant whose const accessors
 * return a static or default value when asked for another kind. Its non-const array and map
 * accessors replace the content so that the kind fits.
 */
#include "db/value.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace brovan {

Number::Number(double value, int decimals) {
    // A value stays Whole only when it is finite, integral, asks for no decimals and lies below
    // 9.2e18, short of 2^63, so the cast cannot overflow: (3.0, 0) is Whole 3, and (3.0, 2) is
    // Real with 2 decimals.
    if (std::isfinite(value) && value == std::trunc(value) && decimals <= 0 &&
        std::fabs(value) < 9.2e18) {
        whole_ = static_cast<long long>(value);
        return;
    }
    real_ = value;
    // A negative decimals count means 2, so (2.5, -1) becomes Real with 2 decimals.
    decimals_ = decimals < 0 ? 2 : decimals;
    rep_ = Rep::Real;
}

Number Number::fromUnsigned(unsigned long long whole) {
    // Values up to the long long maximum stay Whole. Above it, as with 18446744073709551615, the
    // digits are kept Exact beside a rounded double.
    if (whole <= static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return Number(static_cast<long long>(whole));
    Number n;
    n.rep_ = Rep::Exact;
    n.exact_ = std::to_string(whole);
    n.real_ = static_cast<double>(whole);
    return n;
}

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The double of a decimal text of digits, '.', sign and exponent only. Out of range it is
// the infinity or the zero of its sign.
double parseDouble(std::string_view num) {
    double d = 0;
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), d);
    // Only an out-of-range text takes the path below. On any other failure from_chars leaves d at
    // 0.
    if (ec != std::errc::result_out_of_range) return d;
    bool negative = !num.empty() && num.front() == '-';
    size_t e = num.find_first_of("eE");
    std::string_view mantissa = num.substr(0, e);
    // Too large or too small: the power of ten of the first significant digit says which
    // ("0.5e400" is large, "123e-400" small).
    long long power = 0;
    size_t first = mantissa.find_first_of("123456789");
    // A mantissa with no nonzero digit is the zero of its sign, however large the exponent.
    if (first == std::string_view::npos) return negative ? -0.0 : 0.0;
    size_t dot = std::min(mantissa.find('.'), mantissa.size());
    // In "0.5e400" first = 2 and dot = 1, so power = -1, and the exponent makes it 399, which is
    // large. In "123e-400" first = 0 and dot = 3, so power = 2, and adding -400 makes it -398,
    // which is small.
    power = first < dot ? static_cast<long long>(dot - first) - 1
                        : -static_cast<long long>(first - dot);
    if (e != std::string_view::npos) {
        std::string_view ex = num.substr(e + 1);
        bool minus = !ex.empty() && ex.front() == '-';
        if (!ex.empty() && (ex.front() == '-' || ex.front() == '+')) ex.remove_prefix(1);
        long long x = 0;
        // Capping the exponent at 1e9 keeps a very long run of exponent digits from overflowing x.
        for (char c : ex) x = std::min(x * 10 + (c - '0'), 1000000000LL);  // saturates
        power += minus ? -x : x;
    }
    double r = power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -r : r;
}

// "-0012.500" -> "-12.5"; nothing for a text with an exponent.
std::optional<std::string> canonicalDecimal(std::string_view t) {
    if (t.find_first_of("eE") != std::string_view::npos) return std::nullopt;
    bool negative = !t.empty() && t.front() == '-';
    if (!t.empty() && (t.front() == '-' || t.front() == '+')) t.remove_prefix(1);
    size_t dot = t.find('.');
    std::string_view whole = t.substr(0, dot);
    std::string_view frac = dot == std::string_view::npos ? std::string_view() : t.substr(dot + 1);
    while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
    while (!frac.empty() && frac.back() == '0') frac.remove_suffix(1);
    std::string out;
    // "-0.000" is written as "0" with no sign, so negative zero compares equal to zero.
    if (negative && !(whole.empty() && frac.empty())) out += '-';
    out += whole.empty() ? std::string_view("0") : whole;
    if (!frac.empty()) {
        out += '.';
        out += frac;
    }
    return out;
}

}  // namespace

Number Number::fromText(std::string_view text) {
    // Whole numbers as the server writes them take the short way: up to 18 digits cannot
    // overflow.
    if (!text.empty() && text.size() <= 19) {
        size_t i = text.front() == '-' ? 1 : 0;
        if (i < text.size() && text.size() - i <= 18) {
            long long v = 0;
            for (; i < text.size() && isDigit(text[i]); ++i) v = v * 10 + (text[i] - '0');
            if (i == text.size()) return Number(text.front() == '-' ? -v : v);
        }
    }
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    size_t intEnd = i;
    int decimals = 0;
    bool dot = false;
    if (i < text.size() && text[i] == '.') {
        dot = true;
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            ++i;
            ++decimals;
        }
    }
    // With no digits on either side of the point, as in "abc", "-" or ".", the result is a default
    // Number.
    if (intEnd == digits && decimals == 0) return Number();
    bool exponent = false;
    // An 'e' counts only when digits follow it, so in "1e" the exponent is dropped and num is "1".
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            exponent = true;
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    std::string_view num = text.substr(start, i - start);
    if (num.front() == '+') num.remove_prefix(1);
    if (decimals == 0 && !exponent) {
        // "12." has a point but no decimals, so the point is dropped and the text parses to Whole
        // 12.
        std::string_view whole = dot ? num.substr(0, num.size() - 1) : num;
        long long v = 0;
        auto [p, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), v);
        if (ec == std::errc() && p == whole.data() + whole.size()) return Number(v);
        // A whole number too large for long long, such as a 20-digit text, is kept Exact without
        // its point.
        num = whole;  // beyond the 64-bit range: kept as digits
    }
    Number n;
    n.rep_ = Rep::Exact;
    n.exact_ = std::string(num);
    n.real_ = parseDouble(num);
    return n;
}

bool Number::isWhole() const {
    switch (rep_) {
        case Rep::Whole:
            return true;
        case Rep::Real:
            return false;
        default:
            // An Exact value is whole only with no point and no exponent, so "1e3" is not whole.
            return exact_.find_first_of(".eE") == std::string::npos;
    }
}

int Number::decimals() const {
    switch (rep_) {
        case Rep::Whole:
            return 0;
        case Rep::Real:
            return decimals_;
        default: {
            size_t dot = exact_.find('.');
            if (dot == std::string::npos) return 0;
            size_t end = exact_.find_first_of("eE", dot);
            // The decimals are counted between the point and any exponent, so "1.250e3" gives 3.
            return static_cast<int>((end == std::string::npos ? exact_.size() : end) - dot - 1);
        }
    }
}

long long Number::toInt() const {
    if (rep_ == Rep::Whole) return whole_;
    if (std::isnan(real_)) return 0;
    double t = std::trunc(real_);
    // 2^63 is the first double past the range.
    if (t >= 9223372036854775808.0) return std::numeric_limits<long long>::max();
    if (t < -9223372036854775808.0) return std::numeric_limits<long long>::min();
    return static_cast<long long>(t);
}

std::string Number::toText() const {
    switch (rep_) {
        case Rep::Whole:
            return std::to_string(whole_);
        case Rep::Exact:
            return exact_;
        default:
            break;
    }
    // At 1e15 or more in size a Real value is written as its shortest round-trip text. Below that
    // it uses decimals_, so 2.5 with 2 decimals gives "2.50".
    if (std::isfinite(real_) && std::fabs(real_) >= 1e15) {
        // Beyond the digits a double holds: the shortest text that reads back the same.
        char buf[32];
        auto [p, ec] = std::to_chars(buf, buf + sizeof buf, real_);
        return std::string(buf, p);
    }
    return fixedText(real_, decimals_);
}

std::string Number::literal() const {
    // A finite Real value ignores decimals_ here: 2.5 with 2 decimals gives "2.5", while toText
    // gives "2.50".
    if (rep_ != Rep::Real || !std::isfinite(real_)) return toText();
    char buf[32];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, real_);
    return std::string(buf, p);
}

std::string fixedText(double value, int decimals) {
    if (!std::isfinite(value)) return std::isnan(value) ? "nan" : value < 0 ? "-inf" : "inf";
    // The decimals are held between 0 and 400, and the buffer leaves 320 characters for the sign,
    // the whole part (at most 309 digits for a double) and the point. A failed conversion gives an
    // empty text.
    decimals = std::clamp(decimals, 0, 400);
    // Sign, up to 309 whole digits, the point and the decimals.
    std::string out(static_cast<size_t>(decimals) + 320, '\0');
    auto [p, ec] = std::to_chars(out.data(), out.data() + out.size(), value,
                                 std::chars_format::fixed, decimals);
    out.resize(ec == std::errc() ? static_cast<size_t>(p - out.data()) : 0);
    return out;
}

bool Number::operator==(const Number& o) const {
    if (rep_ == Rep::Whole && o.rep_ == Rep::Whole) return whole_ == o.whole_;
    // Two non-Real numbers are compared by canonical text, so Exact "1.50" equals Exact "1.5".
    // Texts with an exponent fall through and are compared as doubles.
    if (rep_ != Rep::Real && o.rep_ != Rep::Real) {
        auto a = canonicalDecimal(toText());
        auto b = canonicalDecimal(o.toText());
        if (a && b) return *a == *b;
    }
    return toDouble() == o.toDouble();
}

char Value::Kind() const {
    // Variant index 1 is N and 2 takes the Text's own kind; 3 to 6 are D, L, A and H, and any
    // other index is U.
    switch (v_.index()) {
        case 1:
            return 'N';
        case 2:
            return std::get<Text>(v_).kind;
        case 3:
            return 'D';
        case 4:
            return 'L';
        case 5:
            return 'A';
        case 6:
            return 'H';
        default:
            return 'U';
    }
}

const std::string& Value::text() const {
    // The static empty string keeps the returned reference valid when the value is not text.
    static const std::string empty;
    auto* t = std::get_if<Text>(&v_);
    return t ? t->bytes : empty;
}

std::string Value::takeText() && {
    auto* t = std::get_if<Text>(&v_);
    return t ? std::move(t->bytes) : std::string();
}

const Number& Value::number() const& {
    static const Number zero;
    auto* n = std::get_if<Number>(&v_);
    return n ? *n : zero;
}

Number Value::number() && {
    auto* n = std::get_if<Number>(&v_);
    return n ? std::move(*n) : Number();
}

Date Value::date() const {
    auto* d = std::get_if<Date>(&v_);
    return d ? *d : Date();
}

bool Value::logical() const {
    auto* b = std::get_if<Logical>(&v_);
    return b && b->on;
}

long long Value::logicalNumber() const {
    auto* b = std::get_if<Logical>(&v_);
    return b ? b->number : 0;
}

const ValueArray& Value::array() const {
    static const ValueArray empty;
    auto* a = std::get_if<ValueArray>(&v_);
    return a ? *a : empty;
}

const ValueMap& Value::map() const {
    static const ValueMap empty;
    auto* h = std::get_if<ValueMap>(&v_);
    return h ? *h : empty;
}

ValueArray& Value::array() {
    // Any other content is discarded and replaced by an empty array, and map() below does the
    // same.
    if (!isArray()) v_ = ValueArray();
    return std::get<ValueArray>(v_);
}

ValueMap& Value::map() {
    if (!isMap()) v_ = ValueMap();
    return std::get<ValueMap>(v_);
}

long long Value::toInt() const {
    if (isNumber()) return number().toInt();
    // Text goes through Number::fromText, so " 42abc" gives 42.
    if (isText()) return Number::fromText(text()).toInt();
    if (isLogical()) return logical() ? 1 : 0;
    return 0;
}

double Value::toDouble() const {
    if (isNumber()) return number().toDouble();
    if (isText()) return Number::fromText(text()).toDouble();
    if (isLogical()) return logical() ? 1 : 0;
    return 0;
}

std::string Value::toText() const {
    if (isText()) return text();
    if (isNumber()) return number().toText();
    if (isDate()) return date().toSql();
    // Logical values are written as "1" or "0" here, unlike fromHeld, which writes logicalNumber.
    if (isLogical()) return logical() ? "1" : "0";
    return {};
}

Date Value::toDate() const {
    if (isDate()) return date();
    if (isText()) {
        const std::string& t = text();
        // The first ten characters are tried as an SQL date, and then the whole text through
        // Date::fromText.
        if (auto d = Date::fromSql(t.substr(0, 10))) return *d;
        if (auto d = Date::fromText(t)) return *d;
    }
    return Date();
}

bool Value::toBool() const {
    if (isLogical()) return logical();
    if (isNumber()) return number().toDouble() != 0;
    if (isText()) {
        const std::string& t = text();
        size_t i = t.find_first_not_of(' ');
        if (i == std::string::npos) return false;
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
        // Text is true when its first non-blank character is T or Y in either case, or a digit
        // from 1 to 9: "10" is true, while "0", "N" and an all-blank text are false.
        return c == 'T' || c == 'Y' || (c >= '1' && c <= '9');
    }
    return false;
}

bool Value::operator==(const Value& o) const {
    // Variant equality never matches across kinds, so Number 1 and Text "1" differ, and within a
    // kind the alternative's own operator== decides.
    return v_ == o.v_;
}

}  // namespace brovan
