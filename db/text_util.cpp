/*
 * Trims and compares byte strings without copying, because each trim returns a view into the
 * caller's text. The Ascii helpers change only A–Z and a–z, while the Locale ones go through the C
 * library's toupper and tolower and so follow the current C locale.
 */
#include "db/internal/text_util.h"

#include <algorithm>
#include <cctype>

namespace brovan::text {

namespace {

std::string_view trimOf(std::string_view s, std::string_view chars) {
    size_t b = s.find_first_not_of(chars);
    // An empty or all-blank text gives an empty view, so the find_last_not_of below always finds a
    // character.
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(chars) - b + 1);
}

char lowerAsciiChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view trimSpaces(std::string_view s) {
    // The input comes back untouched when neither end is a space, and an empty text falls through
    // to trimOf.
    if (!s.empty() && s.front() != ' ' && s.back() != ' ') return s;
    return trimOf(s, " ");
}

std::string_view trimSpacesTabs(std::string_view s) {
    return trimOf(s, " \t");
}

std::string_view trimAsciiSpace(std::string_view s) {
    return trimOf(s, " \t\r\n\f\v");
}

std::string_view trimTrailingSpaces(std::string_view s) {
    size_t e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string_view() : s.substr(0, e + 1);
}

std::string upperAscii(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

std::string upperLocale(std::string_view s) {
    std::string u(s);
    // The cast to unsigned char keeps bytes above 127 from reaching toupper as negative values.
    for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

bool sameAscii(std::string_view a, std::string_view b) {
    // std::equal with both ranges compares the lengths first, so texts of different sizes are
    // never the same.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return lowerAsciiChar(x) == lowerAsciiChar(y); });
}

bool sameLocale(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace brovan::text
