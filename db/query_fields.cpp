#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "db/binding/mysql_binding.h"
#include "db/error.h"
#include "db/internal/text_util.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

namespace {

// Characters are the bytes that do not continue one (10xxxxxx); eight bytes of plain ASCII
// at a time are counted at once.
size_t utf8Length(std::string_view s) {
    const char* p = s.data();
    size_t size = s.size(), continuing = 0, i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        std::uint64_t high = w & 0x8080808080808080ULL;
        if (high == 0) continue;
        // Bit 7 of each byte set while its bit 6 is clear.
        continuing += static_cast<size_t>(std::popcount(high & ~(w << 1)));
    }
    if (i < size && size >= 8) {
        // The last bytes, as the end of the last eight, without those counted already.
        std::uint64_t w;
        std::memcpy(&w, p + size - 8, 8);
        w >>= 8 * (8 - (size - i));
        if (std::uint64_t high = w & 0x8080808080808080ULL)
            continuing += static_cast<size_t>(std::popcount(high & ~(w << 1)));
        i = size;
    }
    for (; i < size; ++i)
        if ((static_cast<unsigned char>(p[i]) & 0xC0) == 0x80) ++continuing;
    return size - continuing;
}

// Right-pads with blanks to the width in characters; never cuts.
std::string padded(std::string_view text, size_t width) {
    size_t len = width ? utf8Length(text) : 0;
    std::string out(text.size() + (len < width ? width - len : 0), ' ');
    // An empty view may have no data at all.
    if (!text.empty()) std::memcpy(out.data(), text.data(), text.size());
    return out;
}

size_t padWidth(const FieldDesc& f) {
    // Bytes are never padded: a blank would become part of the value.
    if (!B_SETPADRIGHT() || f.binary) return 0;
    // The server gives byte lengths; the width is in characters.
    size_t w = std::max(f.length, f.maxLength) / std::max(1u, f.charMaxLen);
    return std::min<size_t>(w, 65535);
}

bool sameValueKind(const Value& a, const Value& b) {
    return (a.isText() && b.isText()) || (a.isNumber() && b.isNumber()) ||
           (a.isDate() && b.isDate()) || (a.isLogical() && b.isLogical());
}

// The number a column's text stands for: BIT columns come as big-endian bytes.
Number rawNumber(const FieldDesc& f, std::string_view raw) {
    if (f.type == kBitType) return Number::fromUnsigned(bitValue(raw));
    return Number::fromText(raw);
}

// Keeps the stored number, so that a TINYINT holding 7 is written back as 7.
Value rawLogical(const FieldDesc& f, std::string_view raw) {
    if (f.type == kBitType) return Value::logicalOf(static_cast<long long>(bitValue(raw)));
    return Value::logicalOf(Number::fromText(raw).toInt());
}

// What an assignment stores: typed text trimmed; long texts and bytes exactly as given;
// no value (NULL) of any column.
Value putValue(const FieldDesc& f, const Value& v) {
    if (!v.isText() || f.binary || f.kind == 'M' || v.Kind() == 'M') return v;
    return Value(std::string(text::trimSpaces(v.text())));
}

// A whole number of at most 18 digits, as the server writes integers; false for anything
// else (the general reading takes it).
bool shortWhole(std::string_view s, long long& v) {
    const bool negative = !s.empty() && s.front() == '-';
    size_t i = negative ? 1 : 0;
    if (i == s.size() || s.size() - i > 18) return false;
    long long n = 0;
    for (; i < s.size(); ++i) {
        unsigned d = static_cast<unsigned char>(s[i]) - '0';
        if (d > 9) return false;
        n = n * 10 + d;
    }
    v = negative ? -n : n;
    return true;
}

// A whole number of 1 to 8 digits without a sign, read at once from the 8 bytes that start
// with it, when those all lie before end: the digits are moved to the top and zeros put in
// front, then all eight are checked and combined together, without a branch per digit.
bool eightDigits(std::string_view s, const char* end, long long& v) {
    if (s.empty() || s.size() > 8 || end - s.data() < 8) return false;
    std::uint64_t w;
    std::memcpy(&w, s.data(), 8);
    if (s.size() < 8) {
        const unsigned pad = 8 * static_cast<unsigned>(8 - s.size());
        w = (w << pad) | (0x3030303030303030ULL >> (64 - pad));
    }
    // Every byte from '0' to '9'.
    if ((((w + 0x4646464646464646ULL) | (w - 0x3030303030303030ULL)) & 0x8080808080808080ULL) != 0)
        return false;
    w -= 0x3030303030303030ULL;
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FFULL;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFFULL;
    w = (w * 10000 + (w >> 32)) & 0xFFFFFFFFULL;
    v = static_cast<long long>(w);
    return true;
}

}  // namespace

Value TBrovanQry::fromRaw(int nPos, std::string_view raw) const {
    const FieldDesc& f = aStructure[nPos - 1];
    switch (f.kind) {
        case 'N':
            return rawNumber(f, raw);
        case 'L':
            return rawLogical(f, raw);
        case 'D':
            return SQLDATE2CLIP(raw);
        case 'C':
            return padded(raw, padWidth(f));
        case 'T':
            return Value::timestamp(padded(raw, padWidth(f)));
        case 'M':
            return Value::memo(std::string(raw));
        default:
            return Value();
    }
}

namespace {

// Whether typing the value for the column would give it back unchanged.
bool alreadyTyped(const FieldDesc& f, const Value& v) {
    switch (f.kind) {
        case 'N':
            return v.isNumber();
        case 'L':
            return v.isLogical();
        case 'D':
            return v.isDate();
        case 'C':
        case 'T': {
            if (!v.isText()) return false;
            size_t w = padWidth(f);
            return w == 0 || v.text().size() >= w * std::max(1u, f.charMaxLen) ||
                   utf8Length(v.text()) >= w;
        }
        case 'M':
            return !v.isNone();
        default:
            return v.isNone();
    }
}

// A name that is no column: the server's error callback hears of it as of every other
// failure (9013 read, 9012 assigned); without one, the process-wide handler gets the
// record of an unknown member.
void unknownMember(TBrovanQry& q, std::string_view cName, bool lAssign) {
    std::string name = lowerAscii(std::string(cName));
    if (q.oServer && q.oServer->bOnError) {
        q.oServer->nInternalError = lAssign ? kFieldNameError : kFieldGetError;
        q.CheckError(std::nullopt, name);
        return;
    }
    raiseError({"BASE", lAssign ? kMessageAssignError : kMessageReadError, 2, "Message not found",
                "TBROVYNQRY: " + name});
}

}  // namespace

Value TBrovanQry::typed(const FieldDesc& f, const Value& v) const {
    switch (f.kind) {
        case 'N':
            if (v.isNumber()) return v;
            return v.isText() ? Value(rawNumber(f, v.text())) : Value(0);
        case 'L':
            if (v.isLogical()) return v;
            if (v.isNumber()) return v.number().toDouble() != 0;
            return v.isText() ? rawLogical(f, v.text()) : Value(false);
        case 'D':
            if (v.isDate()) return v;
            return v.isText() ? Value(SQLDATE2CLIP(v.text())) : Value(Date());
        case 'C':
        case 'T': {
            size_t w = padWidth(f);
            if (v.isText()) {
                if (w == 0 || utf8Length(v.text()) >= w) return v;
                std::string t = padded(v.text(), w);
                return f.kind == 'T' ? Value::timestamp(std::move(t)) : Value(std::move(t));
            }
            std::string blanks(w, ' ');
            return f.kind == 'T' ? Value::timestamp(std::move(blanks)) : Value(std::move(blanks));
        }
        case 'M':
            return v.isNone() ? Value::memo({}) : v;
        default:
            return Value();
    }
}

Value TBrovanQry::VerifyValue(int nPos, const Value& uValue) const {
    if (nPos < 1 || nPos > nFCount) return Value();
    return typed(aStructure[nPos - 1], uValue);
}

Value VERIFYVALUE(const TBrovanQry& oQry, int nPos, const Value& uValue) {
    return oQry.VerifyValue(nPos, uValue);
}

void TBrovanQry::report(int nError, const std::string& cExtra) {
    oServer->nInternalError = nError;
    CheckError(std::nullopt, cExtra);
}

Value TBrovanQry::FieldGet(int nPos) {
    if (nPos < 1 || nPos > nFCount) return Value();
    if (!raw_.row) return VerifyValue(nPos, Value());
    return fromRaw(nPos, raw_.at(nPos - 1));
}

bool TBrovanQry::namesUnique() const {
    if (uniqueNamesGeneration_ != slotsGeneration_) {
        uniqueNames_ = true;
        for (int i = 0; i < nFCount && uniqueNames_; ++i)
            for (int j = i + 1; j < nFCount && uniqueNames_; ++j)
                uniqueNames_ = !sameIgnoringCase(aStructure[i].name, aStructure[j].name);
        uniqueNamesGeneration_ = slotsGeneration_;
    }
    return uniqueNames_;
}

int TBrovanQry::quickSlot(std::string_view cName) const {
    if (hRow.generation() != slotsGeneration_ || hRow.size() != static_cast<size_t>(nFCount) ||
        B_SETCASESENSITIVE())
        return -1;
    // Column names are lower case and the buffer's keys are "_" + them, in column order:
    // matching the name ignoring case finds both.
    std::string_view name = text::trimSpaces(cName);
    // A walk reads the fields mostly in column order: start after the last one found,
    // unless a name occurs twice (the first column of that name is the one).
    int start = namesUnique() && lastSlot_ + 1 < nFCount ? lastSlot_ + 1 : 0;
    for (int n = 0, i = start; n < nFCount; ++n, i = i + 1 < nFCount ? i + 1 : 0) {
        const std::string& column = aStructure[i].name;
        if (column.size() == name.size() &&
            (std::memcmp(column.data(), name.data(), name.size()) == 0 ||
             sameIgnoringCase(column, name))) {
            lastSlot_ = i;
            return i;
        }
    }
    return -1;
}

int TBrovanQry::searchSlot(std::string_view cName) const {
    if (hRow.generation() == slotsGeneration_ && hRow.size() == static_cast<size_t>(nFCount) &&
        namesUnique())
        walkNames_ = slotsGeneration_;
    int i = hRow.findName(cName);
    if (i >= 0 && i < nFCount) lastSlot_ = i;
    return i;
}

Value TBrovanQry::FieldGet(std::string_view cName) {
    int i = quickSlot(cName);
    if (i < 0) {
        FieldToNum(cName);
        i = hRow.findName(B_LOWERCASE(cName));
        if (i < 0 || i >= nFCount) {
            report(kFieldGetError, std::string(cName));
            return Value();
        }
    }
    // A field not read since the fetch is typed straight from the stored row.
    if (hRow.pending(i)) return fromRaw(i + 1, raw_.at(i));
    const Value& held = hRow.at(i);
    if (alreadyTyped(aStructure[i], held)) return held;
    return typed(aStructure[i], held);
}

Value TBrovanQry::FieldPut(int nPos, const Value& uValue) {
    if (nPos < 1 || nPos > nFCount) return Value();
    int i = nPos - 1;
    const Value& current = hRow.at(i);
    if (!current.isNone() && !uValue.isNone() && !sameValueKind(current, uValue)) {
        report(kFieldTypeError, std::to_string(nPos));
        return Value();
    }
    saveOldRow();
    hRow.set(i, putValue(aStructure[i], uValue));
    return hRow.at(i);
}

Value TBrovanQry::FieldPut(std::string_view cName, const Value& uValue) {
    int nPos = FieldToNum(cName);
    if (nPos < 1 || nPos > nFCount) return Value();
    int i = hRow.findName(lowerAscii(std::string(cName)));
    if (i < 0) i = nPos - 1;
    const Value& current = hRow.at(i);
    if (!current.isNone() && !uValue.isNone() && !sameValueKind(current, uValue)) {
        report(kFieldTypeError, std::string(cName));
        return Value();
    }
    saveOldRow();
    hRow.set(i, putValue(aStructure[i], uValue));
    return hRow.at(i);
}

void TBrovanQry::saveOldRow() {
    if (oldRowSaved_) return;
    for (size_t i = 0; i < hRow.size(); ++i) oldRow_.set(i, hRow.at(i));
    oldRowSaved_ = true;
}

std::string TBrovanQry::FieldName(int nPos) {
    if (nPos >= 1 && nPos <= nFCount) return aStructure[nPos - 1].name;
    report(kFieldNumberError, std::to_string(nPos));
    return {};
}

int TBrovanQry::FieldPos(std::string_view cName) {
    if (!cName.empty()) {
        std::string name = B_LOWERCASE(cName);
        for (int i = 0; i < nFCount; ++i)
            if (aStructure[i].name == name) return i + 1;
    }
    report(kFieldNameError, std::string(cName));
    return 0;
}

int TBrovanQry::FieldToNum(std::string_view cName) {
    return FieldPos(cName);
}

unsigned long TBrovanQry::FieldLen(int nPos) const {
    return nPos >= 1 && nPos <= nFCount ? aStructure[nPos - 1].length : 0;
}
unsigned long TBrovanQry::FieldLen(std::string_view cName) {
    return FieldLen(FieldToNum(cName));
}

unsigned TBrovanQry::FieldDec(int nPos) const {
    return nPos >= 1 && nPos <= nFCount ? aStructure[nPos - 1].decimals : 0;
}
unsigned TBrovanQry::FieldDec(std::string_view cName) {
    return FieldDec(FieldToNum(cName));
}

char TBrovanQry::FieldType(int nPos) const {
    return nPos >= 1 && nPos <= nFCount ? aStructure[nPos - 1].kind : 'U';
}
char TBrovanQry::FieldType(std::string_view cName) {
    return FieldType(FieldToNum(cName));
}

std::optional<int> TBrovanQry::FieldMySqlType(int nPos) const {
    if (nPos < 1 || nPos > nFCount) return std::nullopt;
    return aStructure[nPos - 1].type;
}
std::optional<int> TBrovanQry::FieldMySqlType(std::string_view cName) {
    return FieldMySqlType(FieldToNum(cName));
}

void TBrovanQry::SetData(int nPos, const Value& uValue) {
    if (nPos < 1 || nPos > nFCount) return;
    saveOldRow();
    hRow.set(nPos - 1, uValue);
    oldRow_.set(nPos - 1, uValue);
}

namespace {

// The by-name read of a field the quick ways do not cover: kept out of line, so that they
// stay small.
[[gnu::noinline]] Value readValue(TBrovanQry& q, std::string_view cName) {
    return q.Get(cName);
}

[[gnu::noinline]] std::string readText(TBrovanQry& q, std::string_view cName) {
    Value scratch;
    const Value& v = q.GetRef(cName, scratch);
    if (&v == &scratch && scratch.isText()) return std::move(scratch).takeText();
    return v.toText();
}

}  // namespace

Value TBrovanQry::Get(std::string_view cName) {
    Value scratch;
    const Value& v = GetRef(cName, scratch);
    return &v == &scratch ? std::move(scratch) : v;
}

const Value& TBrovanQry::GetRef(std::string_view cName, Value& scratch) {
    int i = nameSlot(cName);
    if (i < 0) {
        unknownMember(*this, cName, false);
        return scratch = Value();
    }
    // A field not read since the fetch is typed straight from the stored row.
    if (hRow.pending(i)) return scratch = fromRaw(i + 1, raw_.at(i));
    const Value& held = hRow.at(i);
    if (alreadyTyped(aStructure[i], held)) return held;
    return scratch = typed(aStructure[i], held);
}

long long TBrovanQry::GetInt(std::string_view cName) {
    int i = nameSlot(cName);
    if (i >= 0 && i < nFCount && hRow.pending(i) && aStructure[i].kind == 'N') {
        long long whole;
        if (raw_.heldWhole(static_cast<unsigned>(i), whole)) return whole;
        const std::string_view text = raw_.at(static_cast<unsigned>(i));
        if (aStructure[i].type != kBitType) {
            // A stored row's texts lie together up to the pointer past the last (see RawRow).
            if (raw_.fromCells && eightDigits(text, raw_.row[raw_.count], whole)) return whole;
            if (shortWhole(text, whole)) return whole;
        }
        return rawNumber(aStructure[i], text).toInt();
    }
    return readValue(*this, cName).toInt();
}

Date TBrovanQry::GetDate(std::string_view cName) {
    int i = nameSlot(cName);
    if (i >= 0 && i < nFCount && hRow.pending(i) && aStructure[i].kind == 'D') {
        int year;
        unsigned month, day;
        // As SQLDATE2CLIP reads the date's text: a zero month or day is no date.
        if (raw_.heldDate(static_cast<unsigned>(i), year, month, day))
            return month < 1 || day < 1 ? Date() : Date::fromYmd(year, month, day);
        return SQLDATE2CLIP(raw_.at(i));
    }
    return readValue(*this, cName).toDate();
}

std::string TBrovanQry::GetText(std::string_view cName) {
    int i = nameSlot(cName);
    if (i >= 0 && i < nFCount && hRow.pending(i)) {
        const FieldDesc& f = aStructure[i];
        if (f.kind == 'C' || f.kind == 'T') return padded(raw_.at(i), padWidth(f));
        if (f.kind == 'M') return std::string(raw_.at(i));
    }
    return readText(*this, cName);
}

Value TBrovanQry::Set(std::string_view cName, const Value& uValue) {
    std::string name = lowerAscii(std::string(cName));
    if (hRow.findName(name) >= 0) {
        // No value assigned is SQL NULL.
        FieldPut(name, uValue);
        return uValue;
    }
    unknownMember(*this, name, true);
    return Value();
}

ValueArray TBrovanQry::FillArray(FillCallback callback, std::vector<std::string> aFields) {
    if (!callback) callback = bOnFillArray;
    if (aFields.empty())
        for (const FieldDesc& f : aStructure) aFields.push_back(f.name);
    std::vector<int> slots;
    for (const std::string& name : aFields) {
        FieldPos(name);
        slots.push_back(hRow.findName(B_LOWERCASE(name)));
    }
    ValueArray result;
    if (nRecCount == 0) return result;
    int count = 0;
    while (!lEof) {
        ValueArray row;
        row.reserve(slots.size());
        for (int s : slots) row.push_back(s >= 0 ? hRow.at(s) : Value());
        ++count;
        if (callback) callback(row, count);
        if (row.size() == 1)
            result.push_back(std::move(row[0]));
        else
            result.emplace_back(std::move(row));
        Skip();
    }
    return result;
}

ValueMap TBrovanQry::FillHRow(bool lEmpty) {
    ValueMap h;
    for (const FieldDesc& f : aStructure) h[f.name] = lEmpty ? Value() : FieldGet(f.name);
    return h;
}

}  // namespace brovan
