#include "db/restore_reader.h"

#include <array>

namespace brovan {

bool RestoreLineReader::next(std::string& line) {
    line.clear();
    std::string piece;
    bool any = false;
    while (std::getline(in_, piece)) {
        any = true;
        bool ended = !in_.eof();  // a line feed was found
        if (ended && !piece.empty() && piece.back() == '\r') {
            piece.pop_back();
            line += piece;
            return true;
        }
        line += piece;
        if (!ended) return true;
        line += '\n';
    }
    return any;
}

long long countRestoreLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::array<char, 1 << 16> buf;
    long long crlf = 0;
    char prev = 0;
    bool trailing = false;  // text after the last CR LF
    while (in.read(buf.data(), buf.size()) || in.gcount() > 0) {
        std::streamsize n = in.gcount();
        for (std::streamsize i = 0; i < n; ++i) {
            char c = buf[static_cast<size_t>(i)];
            if (c == '\n' && prev == '\r') {
                ++crlf;
                trailing = false;
            } else {
                trailing = true;
            }
            prev = c;
        }
    }
    return crlf + (trailing ? 1 : 0);
}

}  // namespace brovan
