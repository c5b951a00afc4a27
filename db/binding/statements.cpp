/*
 * Binds values to prepared MariaDB/MySQL statements and reads their stored results into text
 * cells. bind lays one row of values into MYSQL_BIND entries whose buffers live in Params,
 * choosing per value an integer, unsigned, double, exact decimal, text, blob, date or NULL type.
 * bindRows does the same for a run of rows as column arrays when takesArrays reports bulk support,
 * and the next bind sets the array size back. storeResult first tries decodeStoredRows, which
 * parses the client library's stored binary rows directly, and falls back to fetching each row
 * into typed OutColumn buffers; both write the server's texts and set each field's max_length.
 * Whole numbers and dates may stay held as values in their cells until OwnedRows::text writes them
 * out on first read.
 */
#include "db/binding/statements.h"

#include <mysql.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "db/binding/fault_injection.h"
#include "db/error_codes.h"

namespace brovan {

namespace {

// How one value travels.
enum class Slot { Null, Int, UInt, Real, Decimal, Text, Bytes, Date, Bad };

// Checks UTF-8 by hand to choose between Text and Bytes: the lead byte fixes how many continuation
// bytes follow (C2 to DF one, E0 to EF two, F0 to F4 three), and 80 to C1 and F5 to FF never lead,
// so two-byte overlong forms fail here.
bool validUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int n = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // p is at the lead byte, so n continuation bytes need end - p to be at least n + 1; a lone
        // C3 as the last byte gives 1 <= 1 and fails.
        if (end - p <= n) return false;
        for (int k = 1; k <= n; ++k) {
            if ((p[k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past the last one are not UTF-8.
        if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        p += n + 1;
    }
    return true;
}

// A number's digits as they are written for the server: whole numbers of either 64-bit
// range travel as integers, plain decimals as exact decimals, the rest (an exponent, more
// digits than a DECIMAL holds) as the double.
struct NumberSlot {
    // Int unless the number needs another; whole is read for Int, uwhole for UInt, real for Real
    // and digits for Decimal, the others left at zero or empty.
    Slot slot = Slot::Int;
    long long whole = 0;
    unsigned long long uwhole = 0;
    double real = 0;
    std::string digits;
};

// A whole number whose toInt is not an end of the range is taken at once; otherwise the literal is
// parsed as signed, then as unsigned, each counting only when it uses all the text. E.g.
// 18446744073709551615 fails the signed parse as out of range and becomes UInt; -12.50 holds only
// digits, a sign and a point, so it goes as Decimal; 1e5 holds an e and goes as the double.
NumberSlot numberSlot(const Number& n) {
    NumberSlot out;
    if (n.isWhole()) {
        // Clamped only at the ends of the range: anything else is the number itself.
        out.whole = n.toInt();
        if (out.whole != std::numeric_limits<long long>::max() &&
            out.whole != std::numeric_limits<long long>::min())
            return out;
    }
    std::string lit = n.literal();
    const char* b = lit.data();
    const char* e = b + lit.size();
    // A literal exactly at an end of the signed range parses here and stays Int.
    if (auto [p, ec] = std::from_chars(b, e, out.whole); ec == std::errc() && p == e) return out;
    if (auto [p, ec] = std::from_chars(b, e, out.uwhole); ec == std::errc() && p == e) {
        out.slot = Slot::UInt;
        return out;
    }
    size_t digits = 0;
    bool plain = !lit.empty();
    for (char c : lit) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != '-' && c != '+' && c != '.')
            plain = false;
    }
    // 65 digits, those after the point included, is the most that goes as exact decimal text; a
    // longer plain literal goes as a double.
    if (plain && digits <= 65) {
        out.slot = Slot::Decimal;
        out.digits = std::move(lit);
        return out;
    }
    out.slot = Slot::Real;
    out.real = n.toDouble();
    return out;
}

// Only year, month and day are set, the rest zeroed by the braces, so a Date binds as a DATE with
// no time part.
MYSQL_TIME dateTime(const Date& d) {
    MYSQL_TIME t{};
    t.year = static_cast<unsigned>(d.year());
    t.month = d.month();
    t.day = d.day();
    t.time_type = MYSQL_TIMESTAMP_DATE;
    return t;
}

// Values by kind: texts as they are (UTF-8 in the connection's set, other bytes as
// binary), numbers exactly, empty dates and no value as NULL, logicals as their number.
Slot kindSlot(const Value& v) {
    // The checks run in this order, so no value reaches a later kind once an earlier one matches.
    if (v.isNone()) return Slot::Null;
    if (v.isText()) return validUtf8(v.text()) ? Slot::Text : Slot::Bytes;
    if (v.isDate()) return v.date().isEmpty() ? Slot::Null : Slot::Date;
    // Numbers and logicals get Int here; bind and bindRows then ask numberSlot for the actual slot
    // of numberOf's number.
    if (v.isNumber() || v.isLogical()) return Slot::Int;  // refined by numberSlot
    return Slot::Bad;
}

Number numberOf(const Value& v) {
    // True becomes logicalNumber() and false 0, so logicals bind as integers.
    if (v.isLogical()) return Number(v.logical() ? v.logicalNumber() : 0LL);
    return v.number();
}

// The text a value of a mixed column travels as.
[[maybe_unused]] std::string textOf(const Value& v) {
    // bindRows uses this for values of a Text column that are not texts: dates through toSql,
    // numbers and logicals through their literal.
    if (v.isText()) return v.text();
    if (v.isDate()) return v.date().toSql();
    return numberOf(v).literal();
}

// Text, and Bad should it reach here, travel as MYSQL_TYPE_STRING in the connection's character
// set.
enum_field_types fieldType(Slot s) {
    switch (s) {
        case Slot::Int:
        case Slot::UInt:
            return MYSQL_TYPE_LONGLONG;
        case Slot::Real:
            return MYSQL_TYPE_DOUBLE;
        case Slot::Decimal:
            return MYSQL_TYPE_NEWDECIMAL;
        case Slot::Bytes:
            // Parameters of a blob type take the binary set: no conversion, no check.
            return MYSQL_TYPE_BLOB;
        case Slot::Date:
            return MYSQL_TYPE_DATE;
        case Slot::Null:
            return MYSQL_TYPE_NULL;
        default:
            return MYSQL_TYPE_STRING;
    }
}

// bindRows joins two numeric slots into Decimal only when neither is Real.
[[maybe_unused]] bool isNumeric(Slot s) {
    return s == Slot::Int || s == Slot::UInt || s == Slot::Real || s == Slot::Decimal;
}

}  // namespace

// Buffers the MYSQL_BIND entries point into; they must stay in place from mysql_stmt_bind_param
// until the statement executes, so each bind refills them and re-points every entry.
struct Statement::Params {
    std::vector<MYSQL_BIND> binds;
    // One row: one entry per placeholder.
    std::vector<NumberSlot> numbers;
    std::vector<MYSQL_TIME> times;
    std::vector<unsigned long> lengths;
    // Arrays: one column per placeholder.
    struct Column {
        std::vector<long long> ints;
        std::vector<double> reals;
        std::vector<MYSQL_TIME> times;
        std::vector<char*> texts;
        std::vector<unsigned long> lengths;
        std::vector<char> indicators;
        std::vector<std::string> owned;  // texts made of other kinds
    };
    // One Column per placeholder for bindRows, each of its vectors holding one entry per row sent.
    std::vector<Column> columns;
};

// stmt_ is made only when the handle and its MYSQL are present, and prepared_ is true only when
// the prepare through fault::call returns 0; after a failed step errorNo and error still report
// the cause.
Statement::Statement(ConnectionHandle h, std::string_view cSql)
    : conn_(std::move(h)), params_(std::make_unique<Params>()) {
    if (!conn_ || !conn_->get()) return;
    stmt_ = mysql_stmt_init(conn_->get());
    if (!stmt_) return;
    prepared_ = fault::call(*conn_, stmt_, fault::Call::Prepare, [&] {
                    return mysql_stmt_prepare(stmt_, cSql.data(), cSql.size());
                }) == 0;
}

Statement::~Statement() {
    if (stmt_) mysql_stmt_close(stmt_);
}

// 0 for an unprepared statement, so bind then accepts only an empty value array.
unsigned Statement::paramCount() const {
    return prepared_ ? static_cast<unsigned>(mysql_stmt_param_count(stmt_)) : 0;
}

unsigned Statement::errorNo() const {
    // Without a statement handle the connection's last error is given; with no connection at all,
    // kClientMemoryError.
    if (!stmt_) return conn_ && conn_->get() ? mysql_errno(conn_->get()) : kClientMemoryError;
    return mysql_stmt_errno(stmt_);
}

std::string Statement::error() const {
    // As errorNo: the connection's message without a statement handle, an empty text without a
    // connection.
    if (!stmt_) return conn_ && conn_->get() ? mysql_error(conn_->get()) : std::string();
    return mysql_stmt_error(stmt_);
}

// Binds one row: a value count other than paramCount gives kPlaceholderCountError before anything
// changes; a value of no bindable kind gives kUnbindableValueError with earlier entries filled but
// not bound.
int Statement::bind(const ValueArray& aValues) {
    unsigned n = paramCount();
    if (aValues.size() != n) return kPlaceholderCountError;
#ifndef EMBEDDED_LIBRARY
    // A previous bindRows left the statement sending arrays; the array size goes back to 0 so the
    // next execute sends one row.
    if (arrays_) {
        unsigned one = 0;
        mysql_stmt_attr_set(stmt_, STMT_ATTR_ARRAY_SIZE, &one);
        arrays_ = false;
    }
#endif
    // No placeholders: nothing to bind, and mysql_stmt_bind_param is not called.
    if (n == 0) return 0;
    Params& p = *params_;
    p.binds.assign(n, MYSQL_BIND{});
    p.numbers.resize(n);
    p.times.resize(n);
    p.lengths.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        const Value& v = aValues[i];
        MYSQL_BIND& b = p.binds[i];
        Slot s = kindSlot(v);
        if (s == Slot::Bad) return kUnbindableValueError;
        // Numbers and logicals take their slot from numberSlot, kept in p.numbers[i] because the
        // bind points into it.
        if (s == Slot::Int) {
            p.numbers[i] = numberSlot(numberOf(v));
            s = p.numbers[i].slot;
        }
        b.buffer_type = fieldType(s);
        switch (s) {
            case Slot::Int:
                b.buffer = &p.numbers[i].whole;
                break;
            case Slot::UInt:
                b.buffer = &p.numbers[i].uwhole;
                b.is_unsigned = 1;
                break;
            case Slot::Real:
                b.buffer = &p.numbers[i].real;
                break;
            // The exact decimal travels as its digits' text; the length entry gives the library
            // its size.
            case Slot::Decimal:
                b.buffer = p.numbers[i].digits.data();
                p.lengths[i] = p.numbers[i].digits.size();
                b.length = &p.lengths[i];
                break;
            // Texts and bytes share one layout; only buffer_type, STRING or BLOB, differs.
            case Slot::Text:
            case Slot::Bytes:
                b.buffer = const_cast<char*>(v.text().data());
                p.lengths[i] = v.text().size();
                b.buffer_length = p.lengths[i];
                b.length = &p.lengths[i];
                break;
            case Slot::Date:
                p.times[i] = dateTime(v.date());
                b.buffer = &p.times[i];
                break;
            // Null: MYSQL_TYPE_NULL needs no buffer.
            default:
                break;
        }
    }
    // Any refusal by the library maps to kUnbindableValueError; errorNo and error give its cause.
    return mysql_stmt_bind_param(stmt_, p.binds.data()) == 0 ? 0 : kUnbindableValueError;
}

// Binds rows from through from + count - 1 of aRows as arrays, one per placeholder, for a single
// bulk execute; the caller keeps that range within aRows. Each row needs paramCount values, else
// kPlaceholderCountError; the embedded library or a server without bulk support gives
// kArrayBindingError.
int Statement::bindRows(const std::vector<ValueArray>& aRows, size_t from, size_t count) {
#ifdef EMBEDDED_LIBRARY
    (void)aRows;
    (void)from;
    (void)count;
    return kArrayBindingError;
#else
    if (!takesArrays()) return kArrayBindingError;
    unsigned n = paramCount();
    if (n == 0) return kArrayBindingError;  // nothing to put in arrays
    for (size_t r = from; r < from + count; ++r)
        if (aRows[r].size() != n) return kPlaceholderCountError;
    Params& p = *params_;
    p.binds.assign(n, MYSQL_BIND{});
    p.columns.resize(n);
    for (unsigned j = 0; j < n; ++j) {
        // One type for the whole column: the values' own when they share one.
        Slot col = Slot::Null;
        bool bytes = false;
        for (size_t r = from; r < from + count; ++r) {
            const Value& v = aRows[r][j];
            Slot s = kindSlot(v);
            if (s == Slot::Bad) return kUnbindableValueError;
            if (s == Slot::Int) s = numberSlot(numberOf(v)).slot;
            if (s == Slot::Bytes) bytes = true;
            if (s == Slot::Null || s == col) continue;
            if (col == Slot::Null)
                col = s;
            else if (isNumeric(col) && isNumeric(s) && col != Slot::Real && s != Slot::Real)
                col = Slot::Decimal;
            else
                col = Slot::Text;
        }
        // A Text column that held bytes that are not UTF-8 goes as a blob, so no row's bytes are
        // converted or checked.
        if (col == Slot::Text && bytes) col = Slot::Bytes;
        if (col == Slot::Null) col = Slot::Int;  // all NULL: the indicators say so
        Params::Column& c = p.columns[j];
        // Indicators start as NONE, a value present; NULL rows get STMT_INDICATOR_NULL below
        // whatever the column's type.
        c.indicators.assign(count, STMT_INDICATOR_NONE);
        // Cleared so nothing from an earlier bindRows, possibly of another column type, stays
        // behind.
        c.ints.clear();
        c.reals.clear();
        c.times.clear();
        c.texts.clear();
        c.lengths.clear();
        c.owned.clear();
        MYSQL_BIND& b = p.binds[j];
        b.buffer_type = fieldType(col);
        switch (col) {
            case Slot::Int:
            case Slot::UInt:
                // Int and UInt share the long long array; is_unsigned says how the library reads
                // its bits.
                c.ints.assign(count, 0);
                b.buffer = c.ints.data();
                b.is_unsigned = col == Slot::UInt;
                break;
            case Slot::Real:
                c.reals.assign(count, 0);
                b.buffer = c.reals.data();
                break;
            case Slot::Date:
                // Types without a fixed size travel as an array of pointers.
                c.times.assign(count, MYSQL_TIME{});
                c.texts.assign(count, nullptr);
                for (size_t k = 0; k < count; ++k)
                    c.texts[k] = reinterpret_cast<char*>(&c.times[k]);
                b.buffer = c.texts.data();
                break;
            // Decimal, Text and Bytes: a pointer and a length per row; owned keeps the texts made
            // here alive with the binds.
            default:
                c.texts.assign(count, nullptr);
                c.lengths.assign(count, 0);
                c.owned.resize(count);
                b.buffer = c.texts.data();
                b.length = c.lengths.data();
                break;
        }
        b.u.indicator = c.indicators.data();
        // Second pass: with the column's type fixed, each row's value is written into its place in
        // the arrays.
        for (size_t k = 0; k < count; ++k) {
            const Value& v = aRows[from + k][j];
            if (kindSlot(v) == Slot::Null) {
                c.indicators[k] = STMT_INDICATOR_NULL;
                continue;
            }
            switch (col) {
                case Slot::Int:
                    // Every non-NULL value of an Int column had slot Int, so its whole is the
                    // number itself.
                    c.ints[k] = numberSlot(numberOf(v)).whole;
                    break;
                case Slot::UInt: {
                    unsigned long long u = numberSlot(numberOf(v)).uwhole;
                    // The unsigned bits go unchanged into the signed slot; is_unsigned makes the
                    // library read them back as unsigned.
                    std::memcpy(&c.ints[k], &u, sizeof u);
                    break;
                }
                case Slot::Real:
                    c.reals[k] = numberSlot(numberOf(v)).real;
                    break;
                case Slot::Date:
                    c.times[k] = dateTime(v.date());
                    break;
                case Slot::Decimal:
                    // A Decimal column may mix Int, UInt and Decimal values; each goes as its
                    // literal.
                    c.owned[k] = numberOf(v).literal();
                    c.texts[k] = c.owned[k].data();
                    c.lengths[k] = c.owned[k].size();
                    break;
                default:
                    // Texts go as they are; dates and numbers in a mixed column go as the text
                    // textOf makes, held in owned.
                    if (v.isText()) {
                        c.texts[k] = const_cast<char*>(v.text().data());
                        c.lengths[k] = v.text().size();
                    } else {
                        c.owned[k] = textOf(v);
                        c.texts[k] = c.owned[k].data();
                        c.lengths[k] = c.owned[k].size();
                    }
                    break;
            }
        }
    }
    auto size = static_cast<unsigned>(count);
    // The array size tells execute how many rows each buffer holds; arrays_ then makes the next
    // bind set it back.
    if (mysql_stmt_attr_set(stmt_, STMT_ATTR_ARRAY_SIZE, &size) != 0) return kArrayBindingError;
    arrays_ = true;
    return mysql_stmt_bind_param(stmt_, p.binds.data()) == 0 ? 0 : kUnbindableValueError;
#endif
}

// Bulk arrays need a prepared statement with placeholders, a server that does not report
// CLIENT_MYSQL, and the bulk operations flag among the extended capabilities, which hold the upper
// 32 bits of the 64-bit flags, hence the shift.
bool Statement::takesArrays() const {
#ifdef EMBEDDED_LIBRARY
    return false;
#else
    if (!prepared_ || paramCount() == 0) return false;
    unsigned long caps = 0, extended = 0;
    mariadb_get_infov(conn_->get(), MARIADB_CONNECTION_SERVER_CAPABILITIES, &caps);
    mariadb_get_infov(conn_->get(), MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended);
    return !(caps & CLIENT_MYSQL) && (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32));
#endif
}

// False when not prepared or when the execute through fault::call returns nonzero; errorNo and
// error then tell why.
bool Statement::execute() {
    return prepared_ && fault::call(*conn_, stmt_, fault::Call::Execute,
                                    [this] { return mysql_stmt_execute(stmt_); }) == 0;
}

namespace {

// One column of a fetched row, in a buffer of its own.
struct OutColumn {
    // Whole, Float, Double and Time read into a fixed member; Bytes read into the growable vector,
    // which storeResult starts at 256 bytes.
    enum class As { Whole, Float, Double, Time, Bytes } as = As::Bytes;
    long long whole = 0;
    float f = 0;
    double d = 0;
    MYSQL_TIME time{};
    std::vector<char> bytes;
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool error = 0;
    // The longest text written for the column, given to the field's max_length at the end of
    // storeResult.
    unsigned long long maxLength = 0;
};

// All integer kinds, YEAR included, read as 64-bit wholes; DECIMAL, texts, blobs and the rest fall
// to Bytes and arrive as the server's text.
OutColumn::As columnAs(enum_field_types t) {
    switch (t) {
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_YEAR:
            return OutColumn::As::Whole;
        case MYSQL_TYPE_FLOAT:
            return OutColumn::As::Float;
        case MYSQL_TYPE_DOUBLE:
            return OutColumn::As::Double;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            return OutColumn::As::Time;
        default:
            return OutColumn::As::Bytes;
    }
}

// Time keeps the field's own type so the library fills the MYSQL_TIME for DATE, DATETIME,
// TIMESTAMP or TIME; Bytes ask for BLOB, the bytes as they are.
enum_field_types bufferType(OutColumn::As as, enum_field_types t) {
    switch (as) {
        case OutColumn::As::Whole:
            return MYSQL_TYPE_LONGLONG;
        case OutColumn::As::Float:
            return MYSQL_TYPE_FLOAT;
        case OutColumn::As::Double:
            return MYSQL_TYPE_DOUBLE;
        case OutColumn::As::Time:
            return t;
        default:
            return MYSQL_TYPE_BLOB;
    }
}

// Points the bind at c's members, so c must not move while the bind is in use; storeResult sizes
// its columns once for this.
void bindOut(MYSQL_BIND& b, OutColumn& c, const MYSQL_FIELD& f) {
    b = MYSQL_BIND{};
    b.buffer_type = bufferType(c.as, f.type);
    b.is_null = &c.isNull;
    b.error = &c.error;
    b.length = &c.length;
    // The field's flag makes the library read an unsigned column into whole as unsigned bits.
    b.is_unsigned = (f.flags & UNSIGNED_FLAG) != 0;
    switch (c.as) {
        case OutColumn::As::Whole:
            b.buffer = &c.whole;
            break;
        case OutColumn::As::Float:
            b.buffer = &c.f;
            break;
        case OutColumn::As::Double:
            b.buffer = &c.d;
            break;
        case OutColumn::As::Time:
            b.buffer = &c.time;
            break;
        default:
            b.buffer = c.bytes.data();
            b.buffer_length = static_cast<unsigned long>(c.bytes.size());
            break;
    }
}

// Writes v in decimal with zeros in front up to width digits: out has room for the larger of
// width and 20 bytes. The digits' count first, so that they go straight to their place.
char* putDigits(char* out, unsigned long long v, int width) {
    // The parts of dates and times, and numbers without zeros in front, take the short ways.
    if (width == 2 && v < 100) {
        out[0] = static_cast<char>('0' + v / 10);
        out[1] = static_cast<char>('0' + v % 10);
        return out + 2;
    }
    // Width 0 or 1 needs no padding: to_chars writes the digits, at most 20.
    if (width <= 1) return std::to_chars(out, out + 20, v).ptr;
    int len = 1;
    // Counts the digits up to 20; the len < 20 bound stops before p *= 10 overflows past 10^19.
    // E.g. v = 7, width 4: len 1, three zeros, then 7, giving 0007; v = 12345, width 4: len 5, no
    // zeros.
    for (unsigned long long p = 10; len < 20 && v >= p; p *= 10) ++len;
    for (int k = len; k < width; ++k) *out++ = '0';
    std::to_chars(out, out + len, v);
    return out + len;
}

// "YYYY-MM-DD", as the server writes a date.
char* dateText(char* out, unsigned year, unsigned month, unsigned day) {
    // Year four wide, month and day two, each zero-filled; a part wider than its width is written
    // whole.
    out = putDigits(out, year, 4);
    *out++ = '-';
    out = putDigits(out, month, 2);
    *out++ = '-';
    return putDigits(out, day, 2);
}

// The text the server writes for a date or time of the field's decimals.
size_t timeText(char* out, const MYSQL_TIME& t, const MYSQL_FIELD& f) {
    char* p = out;
    // TIME writes hours as day * 24 + hour, so day 1 hour 10 gives 34, and 100 or more hours take
    // three digits; a negative time starts with a minus sign.
    if (f.type == MYSQL_TYPE_TIME) {
        if (t.neg) *p++ = '-';
        p = putDigits(p, static_cast<unsigned long long>(t.day) * 24 + t.hour, 2);
    } else {
        p = dateText(p, t.year, t.month, t.day);
        // A DATE ends after the day, with no time part.
        if (f.type == MYSQL_TYPE_DATE) return static_cast<size_t>(p - out);
        *p++ = ' ';
        p = putDigits(p, t.hour, 2);
    }
    *p++ = ':';
    p = putDigits(p, t.minute, 2);
    *p++ = ':';
    p = putDigits(p, t.second, 2);
    // second_part holds six digits of microseconds, so it is divided by 10 for each decimal below
    // 6 and padded to the field's decimals: 3 decimals with 123456 give .123, with 5000 give .005.
    // Decimals outside 1 to 6 write no fraction.
    if (f.decimals > 0 && f.decimals <= 6) {
        unsigned long part = t.second_part;
        for (unsigned k = f.decimals; k < 6; ++k) part /= 10;
        *p++ = '.';
        p = putDigits(p, part, static_cast<int>(f.decimals));
    }
    return static_cast<size_t>(p - out);
}

template <class T>
size_t realText(char* out, size_t room, T v, const MYSQL_FIELD& f) {
    // Declared decimals are written out as the server does; otherwise the shortest text
    // that reads back as the same number.
    std::to_chars_result r = f.decimals < 31
                                 ? std::to_chars(out, out + room, v, std::chars_format::fixed,
                                                 static_cast<int>(f.decimals))
                                 : std::to_chars(out, out + room, v);
    // Lack of room gives 0, an empty text.
    if (r.ec != std::errc()) return 0;
    // The server writes exponents without a plus sign: 1e308, 1e-300.
    char* e = std::find(out, r.ptr, 'e');
    // Drops the plus by moving the rest left one place: 1e+308 becomes 1e308. Fixed notation has
    // no e, so only the shortest form reaches this.
    if (e != r.ptr && e + 1 < r.ptr && e[1] == '+') {
        std::memmove(e + 1, e + 2, static_cast<size_t>(r.ptr - e - 2));
        --r.ptr;
    }
    return static_cast<size_t>(r.ptr - out);
}

#ifndef EMBEDDED_LIBRARY
// How a column's value lies in a stored row of the binary protocol.
enum class Wire { Null, Int1, Int2, Int4, Int8, Float, Double, Time, Counted, Unknown };

// The layout of each field type in a stored binary row; Unknown makes decodeStoredRows give up so
// the fetch reads the rows.
Wire wireOf(enum_field_types t) {
    switch (t) {
        case MYSQL_TYPE_NULL:
            return Wire::Null;
        case MYSQL_TYPE_TINY:
            return Wire::Int1;
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_YEAR:
            return Wire::Int2;
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
            return Wire::Int4;
        case MYSQL_TYPE_LONGLONG:
            return Wire::Int8;
        case MYSQL_TYPE_FLOAT:
            return Wire::Float;
        case MYSQL_TYPE_DOUBLE:
            return Wire::Double;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_DATETIME:
        case MYSQL_TYPE_TIMESTAMP:
        case MYSQL_TYPE_TIME:
            return Wire::Time;
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_BIT:
        case MYSQL_TYPE_JSON:
        case MYSQL_TYPE_ENUM:
        case MYSQL_TYPE_SET:
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
        case MYSQL_TYPE_GEOMETRY:
            return Wire::Counted;
        default:
            return Wire::Unknown;
    }
}

// A little-endian number of n bytes.
unsigned long long littleEndian(const unsigned char* p, unsigned n) {
    // Reads from the last byte back, so bytes 34 12 give 0x1234.
    unsigned long long v = 0;
    for (unsigned k = n; k-- > 0;) v = v << 8 | p[k];
    return v;
}

// The text of a whole number as the text protocol writes it (see Whole above).
char* wholeText(char* out, unsigned long long bits, unsigned size, const MYSQL_FIELD& f) {
    // ZEROFILL pads to the field's display length, at most 255 digits, which the callers' 320-byte
    // scratch holds; an unsigned value is written from its bits as they are.
    int width = (f.flags & ZEROFILL_FLAG) ? static_cast<int>(std::min(f.length, 255ul)) : 0;
    if (f.flags & UNSIGNED_FLAG) return putDigits(out, bits, width);
    // Sign-extended from its size on the wire.
    const unsigned shift = 64 - 8 * size;
    // Shifting the value to the top and back down copies its sign bit: a 1-byte FF gives shift 56
    // and -1. A negative value is then written as a minus and its magnitude, without padding.
    long long v = static_cast<long long>(bits << shift) >> shift;
    if (v < 0) {
        *out = '-';
        return putDigits(out + 1, 0 - static_cast<unsigned long long>(v), 0);
    }
    return putDigits(out, static_cast<unsigned long long>(v), width);
}

// The rows the statement stored, read from their binary form straight into text cells, the
// same texts the fetch into typed buffers below gives, without a call per row and column.
// False, with out untouched, for a column kind or a row it does not know: the fetch then
// reads them. The client library keeps each stored row as its packet (header byte, NULL
// bitmap, values); the embedded server keeps its own layout, so it always fetches.
bool decodeStoredRows(MYSQL_STMT* stmt, MYSQL_FIELD* fields, unsigned n, OwnedRows& out) {
    // One Wire per column, settled before any row is read.
    std::vector<Wire> wires(n);
    // Cells that stay held as values (see RawRow::kHeldWhole): whole numbers that are not
    // ZEROFILL and dates. Their room fits the longest text of the kind, and at least the
    // value; they only count their largest and smallest values, the rest is done at the end.
    std::vector<unsigned> heldRoom(n, 0);
    for (unsigned i = 0; i < n; ++i) {
        // An unknown column type abandons the decode before a row is read.
        if ((wires[i] = wireOf(fields[i].type)) == Wire::Unknown) return false;
        const bool zerofill = (fields[i].flags & ZEROFILL_FLAG) != 0;
        // 8 bytes fit the long long and any 1- or 2-byte text such as -32768 with its terminator;
        // 12 fit -2147483648 and its terminator; 21 fit -9223372036854775808 and its terminator;
        // 11 fit a date's 10 characters and terminator. ZEROFILL wholes get 0 and are written out
        // at once with their padding.
        if (wires[i] == Wire::Int1 || wires[i] == Wire::Int2)
            heldRoom[i] = zerofill ? 0 : 8;
        else if (wires[i] == Wire::Int4)
            heldRoom[i] = zerofill ? 0 : 12;
        else if (wires[i] == Wire::Int8)
            heldRoom[i] = zerofill ? 0 : 21;
        else if (fields[i].type == MYSQL_TYPE_DATE)
            heldRoom[i] = 11;
    }
    // Cells and lengths are sized for the stored row count, so a NULL cell stays a null pointer
    // with length 0.
    const size_t rows = static_cast<size_t>(stmt->result.rows);
    OwnedRows decoded = OwnedRows::reused();
    decoded.columns = n;
    decoded.cells.resize(rows * n);
    decoded.lengths.resize(rows * n);
    std::vector<unsigned long> maxLength(n, 0);
    std::vector<long long> least(n, 0), most(n, 0);  // of a column's held whole numbers
    std::vector<bool> held(n, false);                // the column holds a value somewhere
    // The binary row's NULL bitmap starts at bit 2, so n columns need (n + 2 + 7) / 8 bytes: 6
    // columns one byte, 7 columns two.
    const size_t bitmap = (n + 9) / 8;
    char scratch[320];
    size_t at = 0;
    for (const MYSQL_ROWS* r = stmt->result.data; r; r = r->next) {
        // More packets than the stored count: give up rather than write past the cells.
        if (at + n > decoded.cells.size()) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(r->data);
        const unsigned char* end = p + r->length;
        auto left = [end](const unsigned char* from) { return static_cast<size_t>(end - from); };
        // Each packet must start with a 0 header byte and hold the whole bitmap; otherwise the
        // fetch reads the rows.
        if (r->length < 1 + bitmap || p[0] != 0) return false;
        const unsigned char* nulls = p + 1;
        const unsigned char* v = p + 1 + bitmap;
        for (unsigned i = 0; i < n; ++i, ++at) {
            const MYSQL_FIELD& f = fields[i];
            if (nulls[(i + 2) / 8] & (1u << ((i + 2) % 8))) continue;  // NULL: no cell
            const char* text = scratch;
            size_t size = 0;
            unsigned wide = 0;
            switch (wires[i]) {
                case Wire::Int1:
                case Wire::Int2:
                case Wire::Int4:
                case Wire::Int8: {
                    wide = wires[i] == Wire::Int1   ? 1
                           : wires[i] == Wire::Int2 ? 2
                           : wires[i] == Wire::Int4 ? 4
                                                    : 8;
                    // Every read checks the bytes left in the packet first, so a short packet ends
                    // the decode instead of reading past it.
                    if (left(v) < wide) return false;
                    const unsigned long long bits = littleEndian(v, wide);
                    v += wide;
                    if (heldRoom[i] != 0) {
                        // Sign-extended from its size on the wire, unless unsigned; an
                        // unsigned value past the signed range is written out now.
                        const unsigned shift = 64 - 8 * wide;
                        long long whole = (f.flags & UNSIGNED_FLAG)
                                              ? static_cast<long long>(bits)
                                              : static_cast<long long>(bits << shift) >> shift;
                        // Only an unsigned 8-byte value of 2^63 or more reads as negative here; it
                        // skips the held path and wholeText writes its unsigned digits.
                        if (whole >= 0 || !(f.flags & UNSIGNED_FLAG)) {
                            // The cell holds the value's 8 bytes and kHeldWhole marks it; least
                            // and most track the column's range for its max_length.
                            char* cell = decoded.room(heldRoom[i]);
                            std::memcpy(cell, &whole, sizeof whole);
                            decoded.cells[at] = cell;
                            decoded.lengths[at] = RawRow::kHeldWhole;
                            if (!held[i] || whole < least[i]) least[i] = whole;
                            if (!held[i] || whole > most[i]) most[i] = whole;
                            held[i] = true;
                            continue;
                        }
                    }
                    size = static_cast<size_t>(wholeText(scratch, bits, wide, f) - scratch);
                    break;
                }
                case Wire::Float: {
                    if (left(v) < 4) return false;
                    float x;
                    std::memcpy(&x, v, 4);
                    v += 4;
                    size = realText(scratch, sizeof scratch, x, f);
                    break;
                }
                case Wire::Double: {
                    if (left(v) < 8) return false;
                    double x;
                    std::memcpy(&x, v, 8);
                    v += 8;
                    size = realText(scratch, sizeof scratch, x, f);
                    break;
                }
                case Wire::Time: {
                    // The length byte, and the time bytes it counts, must both lie inside the
                    // packet.
                    if (left(v) < 1 || left(v) - 1 < v[0]) return false;
                    const unsigned len = v[0];
                    const unsigned char* t = v + 1;
                    MYSQL_TIME tm{};
                    if (f.type == MYSQL_TYPE_TIME) {
                        // TIME comes in 0, 8 or 12 bytes: sign, 4-byte days, hour, minute, second,
                        // then 4-byte microseconds; 0 bytes is a zero time.
                        if (len != 0 && len != 8 && len != 12) return false;
                        if (len >= 8) {
                            tm.neg = t[0] != 0;
                            tm.day = static_cast<unsigned>(littleEndian(t + 1, 4));
                            tm.hour = t[5];
                            tm.minute = t[6];
                            tm.second = t[7];
                        }
                        if (len == 12) tm.second_part = littleEndian(t + 8, 4);
                    } else {
                        // Dates and datetimes come in 0, 4, 7 or 11 bytes: 2-byte year, month,
                        // day, then hour, minute, second, then microseconds.
                        if (len != 0 && len != 4 && len != 7 && len != 11) return false;
                        if (len >= 4) {
                            tm.year = static_cast<unsigned>(littleEndian(t, 2));
                            tm.month = t[2];
                            tm.day = t[3];
                        }
                        if (len >= 7) {
                            tm.hour = t[4];
                            tm.minute = t[5];
                            tm.second = t[6];
                        }
                        if (len == 11) tm.second_part = littleEndian(t + 7, 4);
                    }
                    v += 1 + len;
                    // Only DATE columns have room here; the bounds keep the later text at 10
                    // characters. Datetimes, timestamps and times are written out now.
                    if (heldRoom[i] != 0 && tm.year <= 9999 && tm.month <= 99 && tm.day <= 99) {
                        // A date: year, month and day, as RawRow reads them.
                        char* cell = decoded.room(heldRoom[i]);
                        cell[0] = static_cast<char>(tm.year & 0xFF);
                        cell[1] = static_cast<char>(tm.year >> 8);
                        cell[2] = static_cast<char>(tm.month);
                        cell[3] = static_cast<char>(tm.day);
                        decoded.cells[at] = cell;
                        decoded.lengths[at] = RawRow::kHeldDate;
                        held[i] = true;
                        continue;
                    }
                    size = timeText(scratch, tm, f);
                    break;
                }
                case Wire::Counted: {
                    // The length first: one byte below 251, else a mark and 2, 3 or 8 bytes.
                    if (left(v) < 1) return false;
                    unsigned long long len = v[0];
                    unsigned skip = 1;
                    if (len >= 251) {
                        // Under 251 the byte is the length; 252, 253 and 254 are followed by 2, 3
                        // and 8 little-endian bytes; 251 and 255 are refused. E.g. FC 2C 01 gives
                        // 300.
                        skip = len == 252 ? 3 : len == 253 ? 4 : len == 254 ? 9 : 0;
                        if (skip == 0 || left(v) < skip) return false;
                        len = littleEndian(v + 1, skip - 1);
                    }
                    v += skip;
                    if (left(v) < len) return false;
                    // The text is taken from the packet itself, not from scratch.
                    text = reinterpret_cast<const char*>(v);
                    size = static_cast<size_t>(len);
                    v += len;
                    break;
                }
                default:
                    return false;  // a NULL column that is not NULL
            }
            // Each written-out cell gets its text and a terminating NUL from the decoded rows' own
            // room.
            char* cell = decoded.room(size + 1);
            std::memcpy(cell, text, size);
            cell[size] = '\0';
            decoded.cells[at] = cell;
            decoded.lengths[at] = static_cast<unsigned long>(size);
            if (size > maxLength[i]) maxLength[i] = static_cast<unsigned long>(size);
        }
    }
    // Fewer packets than the stored count also abandon the decode.
    if (at != decoded.cells.size()) return false;
    for (unsigned i = 0; i < n; ++i) {
        // A held column's longest text is 10 for a date, or the longer of its least and most
        // values written out: least -40 and most 7 give 3.
        if (held[i]) {
            decoded.anyHeld = true;
            if (fields[i].type == MYSQL_TYPE_DATE) {
                maxLength[i] = 10;
            } else {
                // The longest text of a whole number is that of the largest or the smallest.
                for (long long whole : {least[i], most[i]}) {
                    const auto length = static_cast<unsigned long>(
                        std::to_chars(scratch, scratch + sizeof scratch, whole).ptr - scratch);
                    maxLength[i] = std::max(maxLength[i], length);
                }
            }
        }
        // Set on the metadata's fields, as the fetch path does.
        fields[i].max_length = maxLength[i];
    }
    // out changes only here, after every row decoded.
    out = std::move(decoded);
    return true;
}
#else
// The embedded server keeps its own row layout, so its rows are always fetched.
bool decodeStoredRows(MYSQL_STMT*, MYSQL_FIELD*, unsigned, OwnedRows&) {
    return false;
}
#endif

}  // namespace

// Gives a cell's text, writing a held whole or date out in place on first read and putting the
// real length in place of the marker, so later reads return it directly; a NULL cell gives an
// empty view. E.g. a held -5 becomes -5 with length 2.
std::string_view OwnedRows::text(size_t at) {
    char* cell = cells[at];
    unsigned long& length = lengths[at];
    if (!cell) return {};
    // The cell has room for the longest text of its kind (see decodeStoredRows).
    if (length == RawRow::kHeldWhole) {
        long long v;
        std::memcpy(&v, cell, sizeof v);
        char* end = std::to_chars(cell, cell + 20, v).ptr;
        *end = '\0';
        length = static_cast<unsigned long>(end - cell);
    } else if (length == RawRow::kHeldDate) {
        const auto* p = reinterpret_cast<const unsigned char*>(cell);
        char* end = dateText(cell, p[0] | p[1] << 8, p[2], p[3]);
        *end = '\0';
        length = static_cast<unsigned long>(end - cell);
    }
    return std::string_view(cell, length);
}

// Reads the whole result into text cells. failed stays false with a null handle when the statement
// is unprepared or returns no columns, and turns true with a null handle when metadata, storing,
// binding or a fetch fails.
ResultHandle Statement::storeResult(bool& failed) {
    failed = false;
    if (!prepared_ || mysql_stmt_field_count(stmt_) == 0) return nullptr;
    MYSQL_RES* meta = mysql_stmt_result_metadata(stmt_);
    if (!meta) {
        failed = true;
        return nullptr;
    }
    struct FreeMeta {
        void operator()(MYSQL_RES* r) const { mysql_free_result(r); }
    };
    std::unique_ptr<MYSQL_RES, FreeMeta> metaOwner(meta);  // freed on every early return
    if (fault::call(*conn_, stmt_, fault::Call::StmtStoreResult,
                    [this] { return mysql_stmt_store_result(stmt_); }) != 0) {
        failed = true;
        return nullptr;
    }
    unsigned n = mysql_num_fields(meta);
    MYSQL_FIELD* fields = mysql_fetch_fields(meta);
    // The direct decode comes first; on success its cells already hold copies, so the statement's
    // stored rows are freed at once.
    if (OwnedRows decoded; decodeStoredRows(stmt_, fields, n, decoded)) {
        mysql_stmt_free_result(stmt_);
        return std::make_shared<Result>(metaOwner.release(), std::move(decoded));
    }
    std::vector<OutColumn> cols(n);
    std::vector<MYSQL_BIND> binds(n);
    for (unsigned i = 0; i < n; ++i) {
        cols[i].as = columnAs(fields[i].type);
        // Text-like columns start with 256 bytes; a longer value grows the buffer below.
        if (cols[i].as == OutColumn::As::Bytes) cols[i].bytes.resize(256);
        bindOut(binds[i], cols[i], fields[i]);
    }
    if (mysql_stmt_bind_result(stmt_, binds.data()) != 0) {
        failed = true;
        mysql_stmt_free_result(stmt_);
        return nullptr;
    }
    auto rows = static_cast<size_t>(mysql_stmt_num_rows(stmt_));
    OwnedRows out;
    out.columns = n;
    out.cells.reserve(rows * n);
    out.lengths.reserve(rows * n);
    // Room for the widest text of a number or a time: a ZEROFILL width reaches 255 digits.
    char scratch[320];
    for (;;) {
        int rc = mysql_stmt_fetch(stmt_);
        if (rc == MYSQL_NO_DATA) break;
        // Only 1 is an error: MYSQL_DATA_TRUNCATED counts as a row, and a truncated Bytes column
        // is read again below.
        if (rc == 1) {
            failed = true;
            mysql_stmt_free_result(stmt_);
            return nullptr;
        }
        for (unsigned i = 0; i < n; ++i) {
            OutColumn& c = cols[i];
            const MYSQL_FIELD& f = fields[i];
            if (c.isNull) {
                out.cells.push_back(nullptr);
                out.lengths.push_back(0);
                continue;
            }
            std::string_view text;
            switch (c.as) {
                case OutColumn::As::Whole: {
                    int width =
                        (f.flags & ZEROFILL_FLAG) ? static_cast<int>(std::min(f.length, 255ul)) : 0;
                    char* e;
                    // An unsigned column's bits read as unsigned; a negative signed value gets a
                    // minus and no zero padding, as wholeText writes it.
                    if (f.flags & UNSIGNED_FLAG) {
                        e = putDigits(scratch, static_cast<unsigned long long>(c.whole), width);
                    } else if (c.whole < 0) {
                        scratch[0] = '-';
                        e = putDigits(scratch + 1, 0 - static_cast<unsigned long long>(c.whole), 0);
                    } else {
                        e = putDigits(scratch, static_cast<unsigned long long>(c.whole), width);
                    }
                    text = std::string_view(scratch, static_cast<size_t>(e - scratch));
                    break;
                }
                case OutColumn::As::Float:
                    text = std::string_view(scratch, realText(scratch, sizeof scratch, c.f, f));
                    break;
                case OutColumn::As::Double:
                    text = std::string_view(scratch, realText(scratch, sizeof scratch, c.d, f));
                    break;
                case OutColumn::As::Time:
                    text = std::string_view(scratch, timeText(scratch, c.time, f));
                    break;
                default:
                    // length is the value's full size even when only the buffer's bytes were
                    // written, so a larger length means it was cut short.
                    if (c.length > c.bytes.size()) {
                        // Longer than the buffer: read whole, and keep the buffer for the
                        // rows after it.
                        c.bytes.resize(c.length);
                        binds[i].buffer = c.bytes.data();
                        binds[i].buffer_length = c.length;
                        if (mysql_stmt_fetch_column(stmt_, &binds[i], i, 0) != 0) {
                            failed = true;
                            mysql_stmt_free_result(stmt_);
                            return nullptr;
                        }
                        // Bound again so later fetches write into the grown buffer instead of the
                        // old one.
                        mysql_stmt_bind_result(stmt_, binds.data());
                    }
                    text = std::string_view(c.bytes.data(), c.length);
                    break;
            }
            // Each cell is a NUL-terminated copy in the rows' own room, since scratch and the
            // column buffers are reused for the next row.
            char* cell = out.room(text.size() + 1);
            std::memcpy(cell, text.data(), text.size());
            cell[text.size()] = '\0';
            out.cells.push_back(cell);
            out.lengths.push_back(static_cast<unsigned long>(text.size()));
            if (text.size() > c.maxLength) c.maxLength = text.size();
        }
    }
    mysql_stmt_free_result(stmt_);
    // Each field's max_length is the longest text written for it, as the decode path also sets it.
    for (unsigned i = 0; i < n; ++i)
        fields[i].max_length = static_cast<unsigned long>(cols[i].maxLength);
    // The metadata passes to the result that holds the rows.
    return std::make_shared<Result>(metaOwner.release(), std::move(out));
}

}  // namespace brovan
