#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/date.h"
#include "db/brovan_export.h"
#include "db/field_desc.h"
#include "db/handles.h"
#include "db/value.h"

namespace brovan {

// The SQL literal of a value, by the kind letter (default: the value's own). Texts are
// escaped here for the connection that runs the statement: the one given, else the
// default server's (escaping follows that session's mode, e.g. NO_BACKSLASH_ESCAPES), and
// without any connection for the default mode. Numbers keep the digits they were read
// with. Empty values give NULL, or '' for long texts and with lNotNull.
BROVAN_EXPORT std::string CLIPVALUE2SQL(const Value& uValue,
                                        std::optional<char> cKind = std::nullopt,
                                        bool lQuote = true, bool lNotNull = false,
                                        const ConnectionHandle& hMysql = {});

// Values of a row as the server sent them (raw bytes, or SQL NULL) and the values written
// into its columns. These are exact: nothing is trimmed, padded or rounded.
//
// The literal that stands for the stored value: bytes of binary columns in hex, numbers
// as their digits, everything else quoted and escaped.
BROVAN_EXPORT std::string storedLiteral(const FieldDesc& f, std::string_view cRaw, bool lNull,
                                        const ConnectionHandle& hMysql);
// A condition true for exactly the rows whose column holds that value: NULL-safe, texts
// compared byte for byte (neither letter case nor trailing blanks ignored), FLOAT as the
// digits the server sent. Empty for a column that cannot be compared (spatial data).
BROVAN_EXPORT std::string storedValueMatch(const FieldDesc& f, std::string_view cRaw, bool lNull,
                                           const ConnectionHandle& hMysql);
// The literal that writes the value into the column: no value is NULL, bytes go in hex,
// a logical read from a number writes that number; other values as CLIPVALUE2SQL gives
// them (typed text trimmed).
BROVAN_EXPORT std::string columnLiteral(const FieldDesc& f, const Value& uValue,
                                        const ConnectionHandle& hMysql);

// "YYYY-MM-DD" -> the date; the empty date when the text gives no valid date.
BROVAN_EXPORT Date SQLDATE2CLIP(std::string_view cText);
// .T./.F. for logicals; others through the display picture ("@E" day-first dates,
// "999.99"-like masks for numbers; the plain text without one).
BROVAN_EXPORT std::string CLIP2STR(const Value& uValue, std::string_view cPicture = {});

BROVAN_EXPORT std::string SQLSTRINGFROMARRAY(const std::vector<std::string>& aNames);  // "a, b"
BROVAN_EXPORT std::vector<std::string> ARRAYFROMSQLSTRING(std::string_view cText);  // cut at commas
// A one-element array whose element is an array gives the inner array.
BROVAN_EXPORT ValueArray CHECKARRAY(const ValueArray& aList);
BROVAN_EXPORT std::vector<std::string> textsOf(const ValueArray& aList);  // each element's text

}  // namespace brovan
