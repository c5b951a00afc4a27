#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/binding/handles.h"
#include "db/value.h"

struct st_mysql_stmt;

namespace brovan {

// One server-side prepared statement of a connection (binary protocol): values travel as
// they are, never pasted into the statement. The statement keeps its connection open
// until it is closed itself.
class Statement {
public:
    Statement(ConnectionHandle h, std::string_view cSql);  // prepares; see prepared()
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool prepared() const { return prepared_; }
    const ConnectionHandle& connection() const { return conn_; }
    unsigned paramCount() const;
    unsigned errorNo() const;  // of the last step
    std::string error() const;

    // Binds one row of values: 0, or the internal error why not (9080 a value that cannot
    // be bound, 9081 not one value per placeholder). The values must outlive execute().
    int bind(const ValueArray& aValues);
    bool takesArrays() const;  // the server takes many rows in one exchange
    // Binds rows [from, from + count) at once (array binding); 9082 when the connection
    // cannot take arrays: then bind them one by one.
    int bindRows(const std::vector<ValueArray>& aRows, size_t from, size_t count);
    bool execute();  // false: errorNo() says why
    // The whole result, each value turned into the text the text protocol sends. No
    // result when the statement gives none; failed when its rows did not arrive.
    ResultHandle storeResult(bool& failed);

private:
    struct Params;
    ConnectionHandle conn_;
    st_mysql_stmt* stmt_ = nullptr;
    bool prepared_ = false;
    bool arrays_ = false;  // the last bind was of arrays
    std::unique_ptr<Params> params_;
};

}  // namespace brovan
