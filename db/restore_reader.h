#pragma once
// How Restore reads a backup file: its lines and their number, apart from the server so
// that any file can be tried on them.
#include <fstream>
#include <string>

namespace brovan {

// The lines of a file cut at CR LF, read as they come; a lone line feed stays in its line.
class RestoreLineReader {
public:
    explicit RestoreLineReader(const std::string& path) : in_(path, std::ios::binary) {}
    bool good() const { return in_.is_open(); }
    bool next(std::string& line);

private:
    std::ifstream in_;
};

// How many lines the reader will give.
long long countRestoreLines(const std::string& path);

}  // namespace brovan
