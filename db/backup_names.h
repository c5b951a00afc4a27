#pragma once

#include <string>
#include <string_view>

namespace brovan {

// A name as an SQL identifier: between backquotes, a backquote in it doubled.
inline std::string quotedName(std::string_view name) {
    std::string out = "`";
    for (char c : name) {
        if (c == '`') out += '`';
        out += c;
    }
    return out + "`";
}

}  // namespace brovan
