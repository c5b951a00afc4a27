#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "db/handles.h"

// The client library's own types, named here without its header so that users of the
// library need neither its header nor its include path.
struct st_mysql;
struct st_mysql_res;
struct st_mysql_rows;

namespace brovan {

// Owns one client library connection; closed when the last handle drops it. A connection
// to the embedded server runs in this process (no socket to watch) and keeps that server
// up until it is closed.
class Connection {
public:
    explicit Connection(st_mysql* mysql, std::shared_ptr<void> keepAlive = {},
                        bool inProcess = false)
        : mysql_(mysql), keepAlive_(std::move(keepAlive)), inProcess_(inProcess) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    st_mysql* get() const { return mysql_; }
    bool inProcess() const { return inProcess_; }

private:
    st_mysql* mysql_;
    std::shared_ptr<void> keepAlive_;  // released after the connection is closed
    bool inProcess_;
};

// Rows the library keeps itself, one text per column as the text protocol sends them (a
// prepared statement's result, turned into text): cells[row * columns + column], null for
// SQL NULL, each followed by a zero byte. A whole number or a date may stay held as its
// value until its text is asked for (see RawRow::kHeldWhole): its cell has room for both.
struct OwnedRows {
    unsigned columns = 0;
    std::vector<char*> cells;
    std::vector<unsigned long> lengths;
    bool anyHeld = false;  // some cell is held as a value

    // Empty rows, in the storage of the last ones this thread released when there are any:
    // running a query again reuses memory already in place instead of faulting in new pages.
    static OwnedRows reused();
    // Gives the storage of rows no longer needed to the next reused().
    static void release(std::unique_ptr<OwnedRows> rows);

    // Room for n bytes that stays where it is.
    char* room(size_t n) {
        if (n > left_) grow(n);
        char* at = next_;
        next_ += n;
        left_ -= n;
        return at;
    }
    // The text of cell at, written over the value it holds first.
    std::string_view text(size_t at);

private:
    void grow(size_t n);
    size_t footprint() const;
    static constexpr size_t kBlock = 1 << 20;
    struct Block {
        std::unique_ptr<char[]> data;
        size_t size = 0;
    };
    std::vector<Block> blocks_;  // what the cells point into
    size_t used_ = 0;            // blocks_ before this one are in use
    char* next_ = nullptr;
    size_t left_ = 0;
};

// Owns one stored result; freed when the last handle drops it. Seeking to the row that
// comes next anyway costs nothing; for any other row the offsets of all rows are taken
// once, so that reaching any row costs the same.
class Result {
public:
    explicit Result(st_mysql_res* res) : res_(res) {}
    // The columns of meta (a result without rows), the rows of rows.
    Result(st_mysql_res* meta, OwnedRows rows);
    ~Result();
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    st_mysql_res* get() const { return res_; }
    // Places the result before row n (from 0); past the end the next fetch gives no row.
    // Where it already is (the walk's next row), nothing needs doing.
    void seek(unsigned long long n) {
        if (n != next_) seekElsewhere(n);
    }
    // The next row (one text per column, null for SQL NULL), or null past the end. Without
    // asText, cells of rows the result keeps may still hold values (see RawRow).
    char** fetch(bool asText = true);
    // The text of column i of row, a row fetched from this result.
    std::string_view cellText(char** row, unsigned i);
    unsigned long long numRows() const;
    // The lengths of the row the last fetch gave.
    const unsigned long* lengths() const;
    // Where the next fetch reads; back there after reading ahead, at no cost and without
    // taking the offsets of all rows.
    struct Mark {
        unsigned long long next = 0;
        st_mysql_rows* cursor = nullptr;
        st_mysql_rows* last = nullptr;
    };
    Mark mark() const;
    void restore(const Mark& m);
    // The same for row, the one the last fetch gave with n columns, into out.
    void lengths(char** row, unsigned n, unsigned long* out) const;
    // Whether a fetched row's lengths follow from its cell pointers (see RawRow).
    bool lengthsFromCells() const;
    // The lengths of the row the last fetch gave when the result keeps them where they stay
    // while it lives (rows of its own); null otherwise.
    const unsigned long* keptLengths() const { return owned_ && next_ > 0 ? lengths() : nullptr; }

private:
    void seekElsewhere(unsigned long long n);
    st_mysql_res* res_;
    std::unique_ptr<OwnedRows> owned_;
    std::vector<st_mysql_rows*> offsets_;
    bool indexed_ = false;
    unsigned long long next_ = 0;    // the row the next fetch gives
    st_mysql_rows* last_ = nullptr;  // the row the last fetch gave (row next_ - 1)
};

}  // namespace brovan
