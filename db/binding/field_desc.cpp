/*
 * Maps client library type numbers to the kind letters and checks used to describe fields, and
 * decodes the raw bytes of a column value.
 */
#include "db/binding/field_desc.h"

namespace brovan {

bool numericType(int type) {
    switch (type) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
        case 8:
        case 9:
        case 13:
        case 246:
            return true;
        default:
            return false;
    }
}

char fieldKind(int type, bool logical, unsigned long length) {
    // A BIT wider than one bit returns here before the switch, so only a one-bit BIT reaches the
    // logical case.
    if (type == kBitType && length > 1) return 'N';
    switch (type) {
        case 0:
        case 2:
        case 3:
        case 4:
        case 5:
        case 8:
        case 9:
        case 13:
        case 246:
            return 'N';
        case 1:
        case 16:
            return logical ? 'L' : 'N';
        case 7:
            return 'T';
        case 10:
            return 'D';
        case 11:
        case 12:
        case 253:
        case 254:
            return 'C';
        case 250:
        case 251:
        case 252:
            return 'M';
        default:
            return 'U';
    }
}

std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

unsigned long long bitValue(std::string_view bytes) {
    unsigned long long v = 0;
    // Big-endian: bytes 01 02 give 258; past eight bytes the leading ones shift out.
    for (unsigned char b : bytes) v = (v << 8) | b;
    return v;
}

}  // namespace brovan
