#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/brovan_export.h"

// What a program holds of the client library: handles it passes back to the library, never
// opens. Their classes belong to the binding (db/binding/handles.h).
namespace brovan {

class Connection;  // one connection of the client library
class Result;      // one stored result

using ConnectionHandle = std::shared_ptr<Connection>;
using ResultHandle = std::shared_ptr<Result>;

struct RawRow;

// The text of a cell a prepared statement's result still holds as a number or a date (see
// RawRow::kHeldWhole), written into its place on first use.
BROVAN_EXPORT std::string_view heldCellText(const RawRow& row, unsigned i);

// A row of a stored result without copying its texts: views into the result, which the row
// keeps alive. The lengths are the row's own (the client library's lengths array is shared
// by every fetch on the result). row is null when there is no further row.
struct RawRow {
    char** row = nullptr;
    std::vector<unsigned long> lengths;  // copied, unless one of the two below applies
    // The lengths the result keeps for this row, which stay where they are while it lives.
    const unsigned long* kept = nullptr;
    // A row stored by the client library: its texts lie one after the other, each ended by a
    // zero byte, with one pointer more past the last, so a text's length is where the next
    // one starts. Taken only for the texts read, not for the whole row on every fetch.
    bool fromCells = false;
    unsigned count = 0;
    ResultHandle result;
    // Kept lengths that mark a cell still held as a value, not yet as text: a whole number
    // (8 bytes, signed) or a date (year in 2 bytes, month, day), written out on first use.
    static constexpr unsigned long kHeldWhole = ~0ul;
    static constexpr unsigned long kHeldDate = ~0ul - 1;
    bool isNull(unsigned i) const { return !row || row[i] == nullptr; }
    std::string_view at(unsigned i) const {
        if (!row || !row[i]) return std::string_view();
        if (fromCells) {
            unsigned next = i + 1;
            while (!row[next]) ++next;  // row[count] is the end of the last text
            return std::string_view(row[i], static_cast<size_t>(row[next] - row[i] - 1));
        }
        if (kept) {
            if (kept[i] >= kHeldDate) return heldCellText(*this, i);
            return std::string_view(row[i], kept[i]);
        }
        return std::string_view(row[i], lengths[i]);
    }
    // The whole number cell i still holds, without reading it from text.
    bool heldWhole(unsigned i, long long& v) const {
        if (!kept || !row || !row[i] || kept[i] != kHeldWhole) return false;
        std::memcpy(&v, row[i], sizeof v);
        return true;
    }
    // The date cell i still holds (zero parts for a zero date).
    bool heldDate(unsigned i, int& year, unsigned& month, unsigned& day) const {
        if (!kept || !row || !row[i] || kept[i] != kHeldDate) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(row[i]);
        year = p[0] | p[1] << 8;
        month = p[2];
        day = p[3];
        return true;
    }
};

// Why a connect gave no handle: an internal error number of the library (9039: no
// connection object could be made; 9050: this library has no embedded server; 9051: the
// embedded server cannot be used) and what more there is to say.
struct NoHandleReason {
    int nInternal = 9039;
    std::string cText;
};

}  // namespace brovan
