#include "db/value.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>

Number::Number(double value, int decimals) {
    if (std::isfinite(value) && value == std::trunc(value) && decimals <= 0 &&
        std::fabs(value) < 9.2e18) {
        whole_ = static_cast<long long>(value);
        return;
    }
    real_ = value;
    decimals_ = decimals < 0 ? 2 : decimals;
    fractional_ = true;
}

Number Number::fromText(std::string_view text) {
    // Whole numbers as the server writes them take the short way.
    if (!text.empty() && text.front() != '+') {
        long long v = 0;
        auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec == std::errc() && p == text.data() + text.size()) return Number(v);
    }
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t digits = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    size_t intEnd = i;
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            ++decimals;
        }
    }
    if (intEnd == digits && decimals == 0) return Number();
    bool exponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        if (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
            exponent = true;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
            i = j;
        }
    }
    std::string_view num = text.substr(start, i - start);
    if (num.front() == '+') num.remove_prefix(1);
    if (decimals == 0 && !exponent) {
        long long v = 0;
        auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), v);
        if (ec == std::errc()) return Number(v);
    }
    double d = 0;
    std::from_chars(num.data(), num.data() + num.size(), d);
    Number n;
    n.real_ = d;
    n.decimals_ = exponent ? 2 : decimals;
    n.fractional_ = true;
    return n;
}

long long Number::toInt() const {
    if (!fractional_) return whole_;
    if (!std::isfinite(real_)) return 0;
    return static_cast<long long>(std::trunc(real_));
}

std::string Number::toText() const {
    if (!fractional_) return std::to_string(whole_);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals_, real_);
    return buf;
}

bool Number::operator==(const Number& o) const {
    if (!fractional_ && !o.fractional_) return whole_ == o.whole_;
    return toDouble() == o.toDouble();
}

char Value::Kind() const {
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
    static const std::string empty;
    auto* t = std::get_if<Text>(&v_);
    return t ? t->bytes : empty;
}

std::string Value::takeText() && {
    auto* t = std::get_if<Text>(&v_);
    return t ? std::move(t->bytes) : std::string();
}

Number Value::number() const {
    auto* n = std::get_if<Number>(&v_);
    return n ? *n : Number();
}

Date Value::date() const {
    auto* d = std::get_if<Date>(&v_);
    return d ? *d : Date();
}

bool Value::logical() const {
    auto* b = std::get_if<bool>(&v_);
    return b && *b;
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
    if (!isArray()) v_ = ValueArray();
    return std::get<ValueArray>(v_);
}

ValueMap& Value::map() {
    if (!isMap()) v_ = ValueMap();
    return std::get<ValueMap>(v_);
}

long long Value::toInt() const {
    if (isNumber()) return number().toInt();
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
    if (isLogical()) return logical() ? "1" : "0";
    return {};
}

Date Value::toDate() const {
    if (isDate()) return date();
    if (isText()) {
        const std::string& t = text();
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
        return c == 'T' || c == 'Y' || (c >= '1' && c <= '9');
    }
    return false;
}

bool Value::operator==(const Value& o) const {
    return v_ == o.v_;
}
