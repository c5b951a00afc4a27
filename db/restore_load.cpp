/*
 * Runs one statement on the server and answers its LOCAL INFILE request from a buffer in memory
 * instead of a file. loadFromMemory installs the four local-infile callbacks with a Source as
 * their shared state, runs the query, calls refuseFileRequests, and then reads the counts and
 * drains any result. openRows accepts one request for kRestoreRowsFile and marks every other
 * request refused. readRows hands out the buffer piece by piece, and rowsError gives the message
 * the client library reports after a refusal.
 */
#include "db/internal/restore_load.h"

#include "db/binding/fault_injection.h"
#include "db/binding/file_requests.h"

#include <errmsg.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace brovan {

namespace {

// State shared by the callbacks during one query: the bytes to send, how many of them have gone,
// whether the single allowed request was taken, and whether any request was turned down.
struct Source {
    std::string_view data;
    size_t at = 0;
    bool asked = false;
    bool refused = false;
};

int openRows(void** ptr, const char* filename, void* userdata) {
    // Storing the Source in *ptr is what passes it to readRows. A second request, even for the
    // right name, is refused because asked is already set.
    auto* s = static_cast<Source*>(userdata);
    *ptr = s;
    // One request, for the file the statement names: the server gets nothing else.
    if (s->asked || !filename || std::string_view(filename) != kRestoreRowsFile) {
        // A nonzero return fails the request, and the client library then takes its message from
        // rowsError.
        s->refused = true;
        return 1;
    }
    s->asked = true;
    return 0;
}

int readRows(void* ptr, char* buf, unsigned int len) {
    auto* s = static_cast<Source*>(ptr);
    // n never exceeds what remains. For 10 bytes and len 4 the calls give 4, 4, 2 and then 0, and
    // the 0 ends the file.
    const size_t n = std::min<size_t>(len, s->data.size() - s->at);
    std::memcpy(buf, s->data.data() + s->at, n);
    s->at += n;
    return static_cast<int>(n);
}

void endRows(void*) {}

int rowsError(void*, char* msg, unsigned int len) {
    std::snprintf(msg, len, "%s", "the server asked for a file the restore does not offer");
    return CR_UNKNOWN_ERROR;
}

}  // namespace

LoadResult loadFromMemory(const Connection& c, std::string_view sql, std::string_view data) {
    MYSQL* m = c.get();
    Source source{data};
    // The handler keeps the address of the local source, so it is installed just before the query
    // and replaced by refuseFileRequests before this function returns.
    mysql_set_local_infile_handler(m, openRows, readRows, endRows, rowsError, &source);
    LoadResult out;
    out.sent = fault::call(c, fault::Call::Query,
                           [&] { return mysql_real_query(m, sql.data(), sql.size()); }) == 0;
    // This runs before the early return, so both paths replace the handler while source is still
    // alive.
    refuseFileRequests(m);
    if (!out.sent) {
        out.refused = source.refused;
        return out;
    }
    out.rows = mysql_affected_rows(m);
    out.warnings = mysql_warning_count(m);
    // Any result set is stored and freed so the connection can take the next statement.
    if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    // A refused request ends the statement as an empty file: no rows, no success.
    out.refused = source.refused || !source.asked;
    return out;
}

}  // namespace brovan
