#pragma once

#include <mysql.h>

#include <memory>
#include <vector>

// Owns one client library connection; closed when the last handle drops it.
class Connection {
public:
    explicit Connection(MYSQL* mysql) : mysql_(mysql) {}
    ~Connection() { mysql_close(mysql_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    MYSQL* get() const { return mysql_; }

private:
    MYSQL* mysql_;
};

// Owns one stored result; freed when the last handle drops it. Seeking to the row that
// comes next anyway costs nothing; for any other row the offsets of all rows are taken
// once, so that reaching any row costs the same.
class Result {
public:
    explicit Result(MYSQL_RES* res) : res_(res) {}
    ~Result() { mysql_free_result(res_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    MYSQL_RES* get() const { return res_; }
    // Places the result before row n (from 0); past the end the next fetch gives no row.
    void seek(unsigned long long n);
    // The next row, or null past the end.
    MYSQL_ROW fetch();

private:
    MYSQL_RES* res_;
    std::vector<MYSQL_ROW_OFFSET> offsets_;
    bool indexed_ = false;
    unsigned long long next_ = 0;  // the row the next fetch gives
    MYSQL_ROW_OFFSET last_ = nullptr;  // the row the last fetch gave (row next_ - 1)
};

using ConnectionHandle = std::shared_ptr<Connection>;
using ResultHandle = std::shared_ptr<Result>;
