#pragma once

// Small text helpers of the library's own code (not installed). Each trimming says what it
// trims; each letter-case helper whether it follows the C library's locale or ASCII alone.

#include <string>
#include <string_view>

namespace brovan::text {

// Without the spaces (' ' only) at both ends: what fixed-width fields and typed values pad.
std::string_view trimSpaces(std::string_view s);
// Without the spaces and tabs at both ends.
std::string_view trimSpacesTabs(std::string_view s);
// Without ASCII white space (space, tab, CR, LF, form feed, vertical tab) at both ends.
std::string_view trimAsciiSpace(std::string_view s);
// Without the spaces (' ' only) at the end.
std::string_view trimTrailingSpaces(std::string_view s);

// Letters a-z made upper case; every other byte as it is.
std::string upperAscii(std::string_view s);
// Each byte through std::toupper of the C library's current locale.
std::string upperLocale(std::string_view s);

// Equal but for the case of the letters A-Z.
bool sameAscii(std::string_view a, std::string_view b);
// Equal byte for byte through std::tolower of the C library's current locale.
bool sameLocale(std::string_view a, std::string_view b);

}  // namespace brovan::text
