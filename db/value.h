#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/date.h"
#include "db/brovan_export.h"

namespace brovan {

// A number as the library keeps it. Whole numbers of the signed 64-bit range are held
// as integers; a number read from a text that they cannot hold (decimals, an exponent,
// digits beyond that range) keeps the text's own digits beside a double for arithmetic,
// so that it is written back exactly as it was read. Computed numbers are doubles with
// the count of decimals their SQL literal shows.
class BROVAN_EXPORT Number {
public:
    Number() = default;
    // A whole number.
    Number(long long whole) : whole_(whole) {}
    // decimals < 0: none when the value is whole, otherwise two.
    explicit Number(double value, int decimals = -1);
    // Exact over the whole unsigned range.
    static Number fromUnsigned(unsigned long long whole);

    // The number written at the start of the text (blanks before it allowed); 0 when none.
    // Keeps the text's digits.
    static Number fromText(std::string_view text);

    // Whether it has no fraction; the number as an integer (fraction dropped, towards zero; clamped
    // to the 64-bit range), as a double, its count of decimals.
    bool isWhole() const;
    long long toInt() const;  // fraction dropped, towards zero; clamped to the 64-bit range
    double toDouble() const { return rep_ == Rep::Whole ? static_cast<double>(whole_) : real_; }
    int decimals() const;
    std::string toText() const;  // decimal, no blanks: the digits as read, when read
    // For a statement: the digits as read, or the shortest text that reads back as the
    // same double (the decimals of a computed number are for display only).
    std::string literal() const;

    // Equal by value.
    bool operator==(const Number& o) const;

private:
    enum class Rep : unsigned char { Whole, Real, Exact };
    long long whole_ = 0;
    double real_ = 0;
    int decimals_ = 0;  // Real only
    Rep rep_ = Rep::Whole;
    std::string exact_;  // Exact only: the digits as read
};

// The double with that many decimals ("inf", "-inf", "nan" when not finite).
BROVAN_EXPORT std::string fixedText(double value, int decimals);

class Value;
using ValueArray = std::vector<Value>;
// Keys are visited in ascending byte order: the column order of hInsert and hUpdate.
using ValueMap = std::map<std::string, Value>;

// One value of the library. Kind() gives its letter: N number, C text, M long text,
// D date, L logical, T timestamp, U no value; A array and H map hold other values.
// Text is bytes and may hold zero bytes.
class BROVAN_EXPORT Value {
public:
    Value() = default;  // no value
    // A number, a text (C), a date, a logical, an array or a map.
    Value(int n) : v_(Number(static_cast<long long>(n))) {}
    Value(long n) : v_(Number(static_cast<long long>(n))) {}
    Value(long long n) : v_(Number(n)) {}
    Value(unsigned n) : v_(Number(static_cast<long long>(n))) {}
    Value(unsigned long n) : v_(Number::fromUnsigned(n)) {}
    Value(unsigned long long n) : v_(Number::fromUnsigned(n)) {}
    Value(double n) : v_(Number(n)) {}
    Value(Number n) : v_(std::move(n)) {}
    Value(const char* text) : v_(Text{text ? std::string(text) : std::string(), 'C'}) {}
    Value(std::string text) : v_(Text{std::move(text), 'C'}) {}
    Value(std::string_view text) : v_(Text{std::string(text), 'C'}) {}
    Value(Date d) : v_(d) {}
    Value(bool b) : v_(Logical{b, b ? 1 : 0}) {}
    Value(ValueArray a) : v_(std::move(a)) {}
    Value(ValueMap h) : v_(std::move(h)) {}

    // A long text (M) or a timestamp text (T).
    static Value memo(std::string text) { return Value(Text{std::move(text), 'M'}); }
    static Value timestamp(std::string text) { return Value(Text{std::move(text), 'T'}); }
    // A logical read from a stored number (a TINYINT holding 7 is true): it keeps that
    // number, so that writing it back unchanged stores the same number.
    static Value logicalOf(long long nStored) { return Value(Logical{nStored != 0, nStored}); }

    // The kind letter, and whether the value is of each kind.
    char Kind() const;
    bool isNone() const { return std::holds_alternative<std::monostate>(v_); }
    bool isNumber() const { return std::holds_alternative<Number>(v_); }
    bool isText() const { return std::holds_alternative<Text>(v_); }  // C, M or T
    bool isDate() const { return std::holds_alternative<Date>(v_); }
    bool isLogical() const { return std::holds_alternative<Logical>(v_); }
    bool isArray() const { return std::holds_alternative<ValueArray>(v_); }
    bool isMap() const { return std::holds_alternative<ValueMap>(v_); }

    // Strict reads: the held value, or the kind's empty value when another kind is held.
    const std::string& text() const;
    std::string takeText() &&;      // the text moved out; empty for other kinds
    const Number& number() const&;  // 0 for other kinds
    Number number() &&;
    Date date() const;
    bool logical() const;
    long long logicalNumber() const;  // the number a logical stands for: as read, else 1 or 0
    const ValueArray& array() const;
    const ValueMap& map() const;
    ValueArray& array();
    ValueMap& map();

    // Lenient reads for callers that want a natural C++ type whatever the kind.
    long long toInt() const;  // numbers, the number at the start of a text, 1/0 for logicals
    double toDouble() const;
    std::string toText() const;  // texts as they are, numbers in decimal, dates "YYYY-MM-DD"
    Date toDate() const;         // dates, texts "YYYY-MM-DD" or "MM/DD/YYYY"
    bool toBool() const;         // logicals, non-zero numbers, texts starting with T/Y/1

    // Same kind and same content (numbers compare by value).
    bool operator==(const Value& o) const;

private:
    struct Text {
        std::string bytes;
        char kind;  // 'C', 'M' or 'T'
        bool operator==(const Text& o) const { return kind == o.kind && bytes == o.bytes; }
    };
    struct Logical {
        bool on;
        long long number;
        // Logicals are equal by truth: true read from 7 equals true.
        bool operator==(const Logical& o) const { return on == o.on; }
    };
    explicit Value(Text t) : v_(std::move(t)) {}
    explicit Value(Logical l) : v_(l) {}

    std::variant<std::monostate, Number, Text, Date, Logical, ValueArray, ValueMap> v_;
};

}  // namespace brovan
