#pragma once

#include <string>
#include <vector>

#include "db/binding/handles.h"

namespace brovan {

// Searches of a stored result: the number (from 1) of the first row found in nFirst..nLast,
// or 0. They reach rows through the result's constant-time seek, so the two binary
// searches cost a few dozen row fetches on any size of result. A row's SQL NULL matches
// nothing and sorts first. Texts compare byte by byte; with lNoCase A to Z count as a to z.
// Each moves the result's cursor: callers seek before they fetch.

// The first row in a result ordered ascending on column nCol (descending with lDesc)
// whose value equals cText. Numeric columns compare as numbers; with lNoCase only the first
// length-of-cText characters compare.
long long MYSEEK2(const ResultHandle& hRes, int nCol, const std::string& cText, long long nFirst,
                  long long nLast, bool lNoCase, bool lDesc);

// The first row of a result ordered ascending on the columns whose values begin with the
// texts, column by column.
long long MYLOCATE(const ResultHandle& hRes, const std::vector<int>& aCols,
                   const std::vector<std::string>& aTexts, long long nFirst, long long nLast,
                   bool lNoCase);

// The first row, in order, whose columns begin with the texts (NULL columns left aside).
long long MYFIND(const ResultHandle& hRes, const std::vector<int>& aCols,
                 const std::vector<std::string>& aTexts, long long nFirst, long long nLast,
                 bool lNoCase);

}  // namespace brovan
