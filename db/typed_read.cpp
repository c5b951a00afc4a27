/*
 * Reads one named column of a query or of a row as a C++ type. The name is resolved to a column or
 * row slot, the field is gathered into a Cell as text, and convert parses that text into the
 * target type. TypedCells takes the raw fetched bytes while the buffer still matches the row as
 * fetched, and otherwise renders the buffered Value as text. finish reports a NULL or an
 * unparsable text through the query and maps it to an Outcome. IsNull follows the same path but
 * stops at the Cell.
 */
#include "db/typed_read.h"

#include <charconv>
#include <limits>

#include "db/binding/field_desc.h"
#include "db/error.h"
#include "db/query.h"
#include "db/row.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

// The message joins the number, the text BRV_GETERROTEXT gives for it and the column name, and it
// keeps number and column for the catch site.
FieldReadError::FieldReadError(int n, const std::string& name)
    : std::runtime_error("Error TBROVAN/" + std::to_string(n) +
                         "  Internal Error:" + BRV_GETERROTEXT(n) + " " + name),
      number(n),
      column(name) {}

namespace {

// One field as a typed read sees it: NULL, or its text as the server writes it (BIT
// columns as their bytes).
struct Cell {
    bool null = true;
    // When set, bytes are a BIT column's raw bytes, which are read through bitValue rather than
    // parsed as decimal text.
    bool bitBytes = false;
    // When this views held, the Cell must stay in place: a copy would still view the original's
    // held.
    std::string_view bytes;
    std::string held;  // the text of a value the buffer holds
};

// The text a held value stands for, as the server would have sent it.
void fromHeld(Cell& c, const Value& v) {
    c.null = v.isNone();
    if (c.null) return;
    if (v.isText())
        c.held = v.text();
    else if (v.isNumber())
        c.held = v.number().literal();
    else if (v.isDate())
        c.held = v.date().toSql();
    else if (v.isLogical())
        c.held = std::to_string(v.logicalNumber());
    else
        c.held = v.toText();
    // The view is taken last, once held has its final contents, because assigning to held may move
    // its buffer.
    c.bytes = c.held;
}

template <class N>
bool whole(const Cell& c, N& out) {
    if (c.bitBytes) {
        unsigned long long bits = bitValue(c.bytes);
        // A BIT value above N's maximum fails instead of wrapping: for N = int, 3000000000 is more
        // than 2147483647 and gives false.
        if (bits > static_cast<unsigned long long>(std::numeric_limits<N>::max())) return false;
        out = static_cast<N>(bits);
        return true;
    }
    const char* end = c.bytes.data() + c.bytes.size();
    auto [at, ec] = std::from_chars(c.bytes.data(), end, out);
    // The whole text must parse: "12" fits, "12.5" stops at the '.', and an empty text, a leading
    // '+' or blank, or an out-of-range value all fail.
    return ec == std::errc() && at == end && !c.bytes.empty();
}

bool convert(const Cell& c, long long& out) {
    return whole(c, out);
}
bool convert(const Cell& c, int& out) {
    return whole(c, out);
}
bool convert(const Cell& c, unsigned long long& out) {
    return (c.bytes.empty() || c.bytes.front() != '-') && whole(c, out);
}
bool convert(const Cell& c, bool& out) {
    long long n = 0;
    if (!whole(c, n)) return false;
    // Any nonzero whole number reads as true: "2" gives true and "0" gives false, while "1.0" does
    // not fit.
    out = n != 0;
    return true;
}
bool convert(const Cell& c, double& out) {
    if (c.bitBytes) {
        // A BIT value always converts to double, and values above 2^53 are rounded.
        out = static_cast<double>(bitValue(c.bytes));
        return true;
    }
    const char* end = c.bytes.data() + c.bytes.size();
    auto [at, ec] = std::from_chars(c.bytes.data(), end, out);
    return ec == std::errc() && at == end && !c.bytes.empty();
}
bool convert(const Cell& c, std::string& out) {
    out.assign(c.bytes);
    return true;
}
bool convert(const Cell& c, Date& out) {
    // A DATETIME or TIMESTAMP gives its day.
    std::string_view day = c.bytes.substr(0, 10);
    // Only ten characters are taken as the day, so a longer text is accepted only when its
    // eleventh character is a space or 'T', as in a DATETIME or an ISO timestamp.
    if (c.bytes.size() > 10 && c.bytes[10] != ' ' && c.bytes[10] != 'T') return false;
    auto d = Date::fromSql(day);
    if (!d) return false;
    out = *d;
    return true;
}

int columnOf(const std::vector<FieldDesc>& columns, int count, std::string_view name) {
    // The wanted name is trimmed, and it is lower-cased unless the switch is on. Column names are
    // then matched exactly against it, or through sameIgnoringCase.
    std::string wanted = B_LOWERCASE(name);
    bool exact = B_SETCASESENSITIVE();
    for (int i = 0; i < count; ++i)
        if (exact ? columns[i].name == wanted : sameIgnoringCase(columns[i].name, wanted)) return i;
    return -1;
}

}  // namespace

// The query's side of typed reads: its stored row and buffer.
struct TypedCells {
    // The column of the name, or -1 after reporting 9013.
    static int column(TBrovanQry& q, std::string_view name) {
        // Only the first nFCount descriptions are searched.
        int i = columnOf(q.aStructure, q.nFCount, name);
        if (i < 0) q.report(kFieldGetError, std::string(name));
        return i;
    }

    // Whether the buffer's value of column i is still the row's as fetched, whose bytes are
    // the exact ones (a text of a padded column is held padded).
    static bool asFetched(const TBrovanQry& q, int i) {
        // With no raw row, or with an appended row, there are no fetched bytes to use.
        if (!q.raw_.row || q.lAppend) return false;
        if (q.hRow.size() != static_cast<size_t>(q.nFCount)) return false;
        // A slot that hRow reports as pending, or a row with no saved old copy, counts as
        // unchanged.
        if (q.hRow.pending(static_cast<size_t>(i)) || !q.oldRowSaved_) return true;
        // Equal to the saved copy means unchanged, so the exact fetched bytes, such as a padded
        // text, still apply.
        return q.hRow.at(static_cast<size_t>(i)) == q.oldRow_.at(static_cast<size_t>(i));
    }

    static void fill(TBrovanQry& q, int i, Cell& c) {
        if (asFetched(q, i)) {
            c.null = q.raw_.isNull(static_cast<unsigned>(i));
            c.bytes = q.raw_.at(static_cast<unsigned>(i));
            c.bitBytes = q.aStructure[i].type == kBitType;
            return;
        }
        // Without a full buffer the Cell keeps its default, null = true.
        if (q.hRow.size() != static_cast<size_t>(q.nFCount)) return;  // no row: NULL
        fromHeld(c, q.hRow.at(static_cast<size_t>(i)));
    }

    static void report(TBrovanQry& q, int number, std::string_view name) {
        q.report(number, std::string(name));
    }

    // The row's column: as the query fetched it while the row is unchanged and the query
    // still on it, else the value the row holds. -1 after reporting 9013.
    static int fill(TBrovanRow& r, std::string_view name, Cell& c) {
        TBrovanQry& q = *r.oQuery;
        int slot = r.uRow.findName(B_LOWERCASE(name));
        // The lower-cased name is tried first, then the name as given, so a slot stored in its
        // original case still matches.
        if (slot < 0) slot = r.uRow.findName(name);
        if (slot < 0) {
            report(q, kFieldGetError, name);
            return -1;
        }
        const Value& held = r.uRow.at(static_cast<size_t>(slot));
        const Value* old = r.uOldRow.get(r.uRow.key(static_cast<size_t>(slot)));
        int i = columnOf(q.aStructure, q.nFCount, name);
        // The fetched bytes are used only while the query is still on this row's record, the row's
        // value equals its old copy, and the query's own buffer for the column is unchanged too.
        if (i >= 0 && q.nRecNo == r.nRecno && old && *old == held && asFetched(q, i)) {
            fill(q, i, c);
            return slot;
        }
        fromHeld(c, held);
        return slot;
    }
};

namespace typed_read {

namespace {

template <class T>
Outcome finish(TBrovanQry& q, std::string_view name, const Cell& c, T& out, bool nullFault) {
    if (c.null) {
        // A NULL is reported only for the plain form, so the optional form returns Null without a
        // report.
        if (nullFault) TypedCells::report(q, kNullReadError, name);
        return Outcome::Null;
    }
    if (convert(c, out)) return Outcome::Value;
    TypedCells::report(q, kValueFitError, name);
    return Outcome::NoFit;
}

template <class T>
Outcome readQuery(TBrovanQry& q, std::string_view name, T& out, bool nullFault) {
    int i = TypedCells::column(q, name);
    if (i < 0) return Outcome::NoColumn;
    Cell c;
    TypedCells::fill(q, i, c);
    return finish(q, name, c, out, nullFault);
}

template <class T>
Outcome readRow(TBrovanRow& r, std::string_view name, T& out, bool nullFault) {
    Cell c;
    if (TypedCells::fill(r, name, c) < 0) return Outcome::NoColumn;
    return finish(*r.oQuery, name, c, out, nullFault);
}

}  // namespace

// NoColumn, and anything else besides Null and NoFit, maps to kFieldGetError.
int faultNumber(Outcome outcome) {
    switch (outcome) {
        case Outcome::Null:
            return kNullReadError;
        case Outcome::NoFit:
            return kValueFitError;
        default:
            return kFieldGetError;
    }
}

// Each use defines the query overload and the row overload of read for one type.
#define BROVAN_TYPED_READ(T)                                                     \
    Outcome read(TBrovanQry& q, std::string_view name, T& out, bool nullFault) { \
        return readQuery(q, name, out, nullFault);                               \
    }                                                                            \
    Outcome read(TBrovanRow& r, std::string_view name, T& out, bool nullFault) { \
        return readRow(r, name, out, nullFault);                                 \
    }
BROVAN_TYPED_READ(long long)
BROVAN_TYPED_READ(int)
BROVAN_TYPED_READ(unsigned long long)
BROVAN_TYPED_READ(double)
BROVAN_TYPED_READ(std::string)
BROVAN_TYPED_READ(Date)
BROVAN_TYPED_READ(bool)
#undef BROVAN_TYPED_READ

}  // namespace typed_read

bool TBrovanQry::IsNull(std::string_view cName) {
    int i = TypedCells::column(*this, cName);
    // A missing column gives false after its report, so false does not prove that the column holds
    // a value.
    if (i < 0) return false;
    Cell c;
    TypedCells::fill(*this, i, c);
    return c.null;
}

bool TBrovanRow::IsNull(std::string_view cName) {
    Cell c;
    // The same holds for rows: false here can also mean the name was not found.
    if (TypedCells::fill(*this, cName, c) < 0) return false;
    return c.null;
}

}  // namespace brovan
