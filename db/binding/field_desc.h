#pragma once

#include <string>
#include <string_view>

namespace brovan {

// One column of a result as MYSQLRESULTSTRUCTURE describes it.
struct FieldDesc {
    std::string name;   // always lower case
    std::string table;  // lower case unless names are case-sensitive
    std::string def;    // default value text; empty when the server gives none
    int type = 0;       // the client library's type number
    unsigned long length = 0;
    unsigned long maxLength = 0;
    unsigned flags = 0;
    unsigned decimals = 0;
    char kind = 'U';          // N C M D L T U
    unsigned charMaxLen = 1;  // bytes of the widest character of the column's character set
    bool binary = false;      // a string or blob column of bytes (binary character set)
};

constexpr int kBitType = 16;

// The kind letter of a client library type number. Only a BIT of one bit reads as a
// logical; wider BITs are numbers.
char fieldKind(int type, bool logical, unsigned long length = 1);
// Whether the server sends a column of this type number as plain digits (integers, floats,
// decimals, YEAR).
bool numericType(int type);
// A BIT value as the server sends it: big-endian bytes.
unsigned long long bitValue(std::string_view bytes);
// A to Z become a to z; other bytes stay.
std::string lowerAscii(std::string text);

}  // namespace brovan
