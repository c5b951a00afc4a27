#pragma once

#include <cstddef>
#include <string>

namespace brovan {

// One field of a DBF table: its name (up to 10 bytes in the file), kind letter (C text up
// to 254 bytes, N number, F float, L logical, D date, M long text in the memo file, I
// integer), width and decimals.
struct DbfField {
    std::string name;
    char type = 'C';
    unsigned length = 0;
    unsigned decimals = 0;
    size_t offset = 0;  // in the record, after the deletion mark (set by the reader)
};

}  // namespace brovan
