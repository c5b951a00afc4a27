#pragma once

// The row writer of the backup: a table's rows read in one streamed pass and written as
// INSERT statements, one chunk of rows per line.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "db/binding/handles.h"

struct st_mysql;
struct st_mysql_res;

namespace brovan {

// (code, table, number of tables, table number, rows so far); true asks to stop.
using BackupProgress = std::function<bool(int nCode, const std::string& cTable, int nTables,
                                          int nTableNo, long long nRows)>;

// Writes to a stream its owner opened and closes; the first failure is kept and later
// writes do nothing.
class BackupFile {
public:
    explicit BackupFile(std::FILE* file) : file_(file) {}
    BackupFile(const BackupFile&) = delete;
    BackupFile& operator=(const BackupFile&) = delete;

    void write(std::string_view text);
    // Text written just before the next write, or never when dropped first: what goes
    // before a table's rows only when it has any.
    void hold(std::string text) { held_ = std::move(text); }
    void drop() { held_.clear(); }
    bool failed() const { return errno_ != 0; }
    int error() const { return errno_; }

private:
    void put(std::string_view text);

    std::FILE* file_;
    int errno_ = 0;
    std::string held_;
};

// Texts escaped for a statement of one connection, byte for byte as mysql_real_escape_string
// escapes them there. On a UTF-8 connection with backslash escapes on (the backup's), the
// ASCII bytes are escaped here, each alone as the client library does, and only each run of
// other bytes goes to the library: a UTF-8 sequence holds no ASCII byte, so the library
// decides the same on the run alone as on the whole text. Any other connection leaves it
// all to the library.
class TextEscaper {
public:
    explicit TextEscaper(st_mysql* m);
    void append(std::string& out, std::string_view text) const;
    bool escapesAscii() const { return ascii_; }

private:
    void appendByLibrary(std::string& out, const char* data, size_t n) const;

    st_mysql* m_;
    bool ascii_ = false;  // the ASCII bytes may be escaped here
};

// The rows of one statement, read from the server as they come (the connection is busy
// until the stream is done or dropped). Nothing is kept but the row being read.
class RowStream {
public:
    // Sends the statement and starts reading; failed() tells a refused statement.
    RowStream(const ConnectionHandle& h, std::string_view cSelect);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    bool failed() const { return failed_; }
    bool ended() const { return ended_; }
    long long count() const { return count_; }  // rows read so far
    const std::vector<std::string>& columns() const { return columns_; }
    // Appends the next row as "(v1,v2,...)" with every value a literal; false at the end
    // of the rows or on a failure (failed()).
    bool appendRow(std::string& out);

private:
    ConnectionHandle h_;
    st_mysql_res* res_ = nullptr;
    std::vector<std::string> columns_;
    std::vector<char> kinds_;  // per column: 'N' bare number, 'X' hex bytes, 'S' escaped text
    TextEscaper escaper_{nullptr};
    bool failed_ = false;
    bool ended_ = false;
    long long count_ = 0;
};

// Writes the next chunk of the stream (at most nStep rows) as cHeader followed by the rows
// joined with "," and a line end. After every nStep rows bProgress is called with (4,
// cTable, nTables, nTableNo, rows so far + nOffset); when it returns true nothing of this
// chunk is written and the result is true. Otherwise false. A chunk without rows writes
// nothing. The buffer is the caller's, reused from chunk to chunk.
bool MYBACKUP(RowStream& rows, BackupFile& file, std::string_view cHeader, long long nStep,
              const BackupProgress& bProgress, const std::string& cTable, int nTables, int nTableNo,
              long long nOffset, std::string& buffer);

}  // namespace brovan
