#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What a program holds of the client library: handles it passes back to the library, never
// opens. Their classes belong to the binding (db/binding/handles.h).
namespace brovan {

class Connection;  // one connection of the client library
class Result;      // one stored result

using ConnectionHandle = std::shared_ptr<Connection>;
using ResultHandle = std::shared_ptr<Result>;

// A row of a stored result without copying its texts: views into the result, which the row
// keeps alive. The lengths are the row's own (the client library's lengths array is shared
// by every fetch on the result). row is null when there is no further row.
struct RawRow {
    char** row = nullptr;
    std::vector<unsigned long> lengths;
    unsigned count = 0;
    ResultHandle result;
    bool isNull(unsigned i) const { return !row || row[i] == nullptr; }
    std::string_view at(unsigned i) const {
        return row && row[i] ? std::string_view(row[i], lengths[i]) : std::string_view();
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
