#pragma once

#include <string>
#include <string_view>

#include "db/field_desc.h"

namespace brovan {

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
