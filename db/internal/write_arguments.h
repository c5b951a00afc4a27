#pragma once

#include <cstddef>
#include <string_view>

namespace brovan {

class TBrovanSrv;

// The argument checks of the writes by columns and values (Insert, Update, InsertBound),
// in the order they are told: nothing to write (9007: both lists empty, or with
// lEitherEmpty either one), no table name (9008: empty or only blanks), and columns and
// values that do not pair (9009). The first fault is reported on srv; false: nothing may
// be sent.
bool WriteArgumentsFit(TBrovanSrv& srv, std::string_view cTable, std::size_t nColumns,
                       std::size_t nValues, bool lEitherEmpty = false);

}  // namespace brovan
