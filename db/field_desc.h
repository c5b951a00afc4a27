#pragma once

#include <string>

namespace brovan {

// One column of a result as the library describes it (TBrovanQry::aStructure,
// TBrovanSrv::TableStructure).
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

}  // namespace brovan
