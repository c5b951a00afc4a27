#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/binding/collation.h"
#include "db/binding/handles.h"

namespace brovan {

// One column of a search of a stored result and the value sought in it.
struct SearchKey {
    int nCol = 0;        // from 1
    std::string cText;   // the value, written as the server writes that column's values
    bool lDesc = false;  // the rows are ordered descending on the column
    std::shared_ptr<const Collation> collation;  // how its texts compare; bytes when none
};

// Searches of a stored result: the number (from 1) of the first row found in nFirst..nLast,
// or 0. Values compare as the server compares them: numbers as numbers (exact decimals
// digit by digit), dates and times as points in time, texts in the key's collation. A
// row's SQL NULL equals nothing and sorts first (last on a descending column); a key that
// is not a value of its column's kind finds nothing. With lNoCase A to Z count as a to z.
// They reach rows through the result's constant-time seek, so the two binary searches cost
// a few dozen row fetches on any size of result. Each moves the result's cursor: callers
// seek before they fetch.

// The first row whose value equals the key, in rows ordered on that column; with lNoCase
// a text matches when its first length-of-key characters do.
long long MYSEEK2(const ResultHandle& hRes, const SearchKey& key, long long nFirst, long long nLast,
                  bool lNoCase);

// The first row, in rows ordered on the columns in turn, that matches every key: texts by
// their first length-of-key characters, other values whole.
long long MYLOCATE(const ResultHandle& hRes, const std::vector<SearchKey>& aKeys, long long nFirst,
                   long long nLast, bool lNoCase);

// The first row, in order, that matches every key as MYLOCATE matches.
long long MYFIND(const ResultHandle& hRes, const std::vector<SearchKey>& aKeys, long long nFirst,
                 long long nLast, bool lNoCase);

}  // namespace brovan
