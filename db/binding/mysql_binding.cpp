/*
 * Wraps the MySQL/MariaDB client C API for the library's classes, which pass connections and
 * results as shared handles. Most entry points first run noConnection. For an empty handle it
 * raises the argument error and the caller returns its failure value. Otherwise it makes sure the
 * calling thread has the client library's per-thread state. Calls that reach the server run inside
 * fault::call, tagged with the call's kind. MYSQLCONNECT and the thread-local no-handle reason
 * together tell a caller why no handle came back. Texts from the library are copied into
 * std::string before returning.
 */
#include "db/binding/mysql_binding.h"

#include "db/binding/file_requests.h"

#include <mysql.h>
// After mysql.h: the connection's transport and its published method table (the embedded
// server has no transport).
#ifndef EMBEDDED_LIBRARY
#include <ma_pvio.h>
#endif
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>

#include "db/binding/client_library.h"
#include "db/binding/fault_injection.h"
#include "db/error.h"

namespace brovan {

namespace {

// A connection argument that holds no connection: the program's argument error.
// The client library's per-thread state, set up in each thread that calls it and let go
// of when the thread ends, as the client library asks of threaded programs.
// The main thread is left alone: the library's own start and end look after it, and an
// end of its state at exit, after a refused embedded start, brings the process down.
class ClientThread {
public:
    // On Linux the main thread's id equals the process id, so only the other threads start
    // per-thread client state here.
    ClientThread() : own_(gettid() != getpid()) {
        if (own_) mysql_thread_init();
    }
    ~ClientThread() {
        // Ends the state only in a thread that started it, which keeps each init paired with
        // exactly one end.
        if (own_) mysql_thread_end();
    }
    // Not copyable: a copy would end the same thread's state twice.
    ClientThread(const ClientThread&) = delete;
    ClientThread& operator=(const ClientThread&) = delete;

private:
    bool own_;
};

// The thread_local object is built at the first call in each thread and destroyed when that thread
// exits. Later calls in the same thread do nothing more.
void threadReady() {
    thread_local ClientThread thread;
}

// Returns true, after raising the error, when the handle holds no connection. When it holds one,
// the thread is made ready here, before the caller touches the client library.
bool noConnection(const ConnectionHandle& h, const char* operation) {
    if (h) {
        threadReady();
        return false;
    }
    // The operation name is passed along so the handler can report which entry point got the bad
    // argument.
    raiseError({"BASE", kArgumentError, 2, "Argument error", operation});
    return true;
}

// Takes ownership of res and frees it; a null res gives an empty list. A NULL cell becomes empty
// text. Each cell is copied with its reported length, so bytes after an embedded zero are kept.
std::vector<std::string> firstColumn(MYSQL_RES* res) {
    std::vector<std::string> names;
    if (!res) return names;
    names.reserve(mysql_num_rows(res));
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        unsigned long* len = mysql_fetch_lengths(res);
        names.emplace_back(row[0] ? std::string(row[0], len[0]) : std::string());
    }
    // The result is freed here, so callers pass a result they will not use again.
    mysql_free_result(res);
    return names;
}

// An empty text becomes a null pointer, which the client library reads as "not given" rather than
// as an empty name. The pointer lives only as long as s.
const char* orNull(const std::string& s) {
    return s.empty() ? nullptr : s.c_str();
}

// Kept per thread, so a failed connect in one thread does not overwrite the reason another thread
// reads.
thread_local NoHandleReason noHandle;

}  // namespace

void noteNoHandle(int nInternal, std::string cText) {
    noHandle = {nInternal, std::move(cText)};
}

NoHandleReason MYSQLNOHANDLEREASON() {
    return noHandle;
}

ConnectionHandle MYSQLCONNECT(const std::string& cHost, const std::string& cUser,
                              const std::string& cPassword, int nPort, unsigned long nFlags,
                              const std::string& cDatabase, const DecodeCallback& decode,
                              const ConnectTimeouts& timeouts) {
    // Every attempt starts from the default reason with no text. A reason left over from an
    // earlier call cannot survive, and a failed mysql_init leaves this default in place.
    noteNoHandle(kNoConnectionError, {});
    std::string why;
    if (!clientLibraryReady(why)) {
        noteNoHandle(kEmbeddedUnavailableError, std::move(why));
        return nullptr;
    }
    // The thread's client state must exist before mysql_init in a thread other than the main one.
    threadReady();
    MYSQL* mysql = mysql_init(nullptr);
    if (!mysql) return nullptr;
    // The handle is made before any option or connect call. The connection object therefore goes
    // back to the caller even when the connect below fails, as MYSQLCONNECT promises.
    auto handle = std::make_shared<Connection>(mysql, clientLibraryKeepAlive());
    auto apply = [&](const std::string& s) { return decode ? decode(s) : s; };
    std::string database = apply(cDatabase);
    std::string password = apply(cPassword);
    std::string user = apply(cUser);
    std::string host = apply(cHost);
    // Options take effect at connect, so the character set is given here, before
    // mysql_real_connect.
    mysql_options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // Where the library has an embedded server, an empty host would mean it.
    mysql_options(mysql, MYSQL_OPT_USE_REMOTE_CONNECTION, nullptr);
    refuseFileRequests(mysql);
    // A limit of zero or less leaves the option unset, so the client library's own default
    // applies. For example, read = 30 sets 30 seconds, while read = -5 sets nothing.
    auto limit = [&](mysql_option option, int seconds) {
        if (seconds <= 0) return;
        unsigned value = static_cast<unsigned>(seconds);
        mysql_options(mysql, option, &value);
    };
    limit(MYSQL_OPT_CONNECT_TIMEOUT, timeouts.connect);
    limit(MYSQL_OPT_READ_TIMEOUT, timeouts.read);
    limit(MYSQL_OPT_WRITE_TIMEOUT, timeouts.write);
    // The connect result is not checked: the handle comes back either way, and the caller reads
    // the failure from MYSQLGETERRNO. An empty host or database goes as null through orNull.
    fault::call(*handle, fault::Call::Connect, [&] {
        return mysql_real_connect(mysql, orNull(host), user.c_str(), password.c_str(),
                                  orNull(database), static_cast<unsigned>(nPort), nullptr, nFlags);
    });
    return handle;
}

// Never blocks: the poll has a zero timeout and the peek does not wait. Cases in order: nothing
// readable means Quiet; a poll interrupted by a signal means Quiet; error or hang-up flags mean
// Closed; a readable socket whose peek sees end of file means Closed; a peeked byte means Pending.
LinkState MYSQLLINKSTATE(const ConnectionHandle& h) {
    if (!h) return LinkState::Closed;
    if (h->inProcess()) return LinkState::Quiet;  // nothing between it and the server
    my_socket fd = mysql_get_socket(h->get());
    // The client library reports no socket as -1.
    if (fd == static_cast<my_socket>(-1)) return LinkState::Closed;
    pollfd p{fd, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    if (ready == 0) return LinkState::Quiet;
    if (ready < 0) return errno == EINTR ? LinkState::Quiet : LinkState::Closed;
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return LinkState::Closed;
    char byte;
    // MSG_PEEK leaves the byte in the socket, so the client library still reads it at its next
    // call.
    ssize_t n = recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n == 0) return LinkState::Closed;  // the server closed its end
    if (n < 0) return errno == EAGAIN || errno == EINTR ? LinkState::Quiet : LinkState::Closed;
    return LinkState::Pending;
}

// Reads the status flags from the server's last answer, without a round trip. For example, a
// session with autocommit switched off counts as in a transaction even before its first statement.
bool MYSQLINTRANSACTION(const ConnectionHandle& h) {
    if (!h) return false;
    unsigned status = h->get()->server_status;
    return (status & SERVER_STATUS_IN_TRANS) || !(status & SERVER_STATUS_AUTOCOMMIT);
}

bool MYSQLSETREADTIMEOUT(const ConnectionHandle& h, int nSeconds) {
#ifdef EMBEDDED_LIBRARY
    (void)h;
    (void)nSeconds;
    return false;
#else
    // An in-process connection has no transport to wait on, so it refuses the change.
    if (!h || h->inProcess()) return false;
    MARIADB_PVIO* pvio = h->get()->net.pvio;
    // Each link is checked before the call through the transport's method table, which may lack
    // set_timeout.
    if (!pvio || !pvio->methods || !pvio->methods->set_timeout) return false;
    // What a reconnect of the client library itself would use, and the transport's own.
    unsigned value = static_cast<unsigned>(std::max(nSeconds, 0));
    // Stored as the option so that a reconnect made by the client library itself uses the same
    // limit. The return value reflects only the transport's change below.
    mysql_options(h->get(), MYSQL_OPT_READ_TIMEOUT, &value);
    return pvio->methods->set_timeout(pvio, PVIO_READ_TIMEOUT, std::max(nSeconds, 0)) == 0;
#endif
}

bool MYSQLNOBACKSLASHESCAPES(const ConnectionHandle& h) {
    return h && (h->get()->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES);
}

int MYSQLQUERY(const ConnectionHandle& h, std::string_view cSql) {
    if (noConnection(h, "MYSQLQUERY")) return 1;
    // Passes the text with its length, so it needs no terminating zero and may hold zero bytes.
    return fault::call(*h, fault::Call::Query,
                       [&] { return mysql_real_query(h->get(), cSql.data(), cSql.size()); });
}

ResultHandle MYSQLSTORERESULT(const ConnectionHandle& h) {
    if (noConnection(h, "MYSQLSTORERESULT")) return nullptr;
    MYSQL* m = h->get();
    // Without a result set nothing is read from the server.
    MYSQL_RES* res = mysql_field_count(m) == 0 ? mysql_store_result(m)
                                               : fault::call(*h, fault::Call::StoreResult,
                                                             [m] { return mysql_store_result(m); });
    // No result from the client library gives an empty handle, not an error.
    return res ? std::make_shared<Result>(res) : nullptr;
}

unsigned MYSQLFIELDCOUNT(const ConnectionHandle& h) {
    if (noConnection(h, "MYSQLFIELDCOUNT")) return 0;
    return mysql_field_count(h->get());
}

unsigned long long MYSQLNUMROWS(const ResultHandle& hRes) {
    // An empty result handle counts as zero rows.
    return hRes ? hRes->numRows() : 0;
}

std::vector<FieldDesc> MYSQLRESULTSTRUCTURE(const ResultHandle& hRes, bool lCaseSensitive,
                                            bool lLogical) {
    std::vector<FieldDesc> out;
    if (!hRes) return out;
    MYSQL_RES* res = hRes->get();
    unsigned n = mysql_num_fields(res);
    out.reserve(n);
    // Rewinds the field cursor, so the walk always starts at column 0 whatever earlier field reads
    // left it at.
    mysql_field_seek(res, 0);
    for (unsigned i = 0; i < n; ++i) {
        MYSQL_FIELD* f = mysql_fetch_field(res);
        if (!f) break;
        FieldDesc d;
        // Column names are always lower-cased. Table names are lower-cased only when
        // lCaseSensitive is false.
        d.name = lowerAscii(f->name ? f->name : "");
        d.table = f->table ? f->table : "";
        if (!lCaseSensitive) d.table = lowerAscii(d.table);
        d.def = !f->def         ? std::string()
                : f->def_length ? std::string(f->def, f->def_length)
                                : std::string(f->def);  // the connector may leave the length 0
        d.type = static_cast<int>(f->type);
        d.length = f->length;
        d.maxLength = f->max_length;
        d.flags = f->flags;
        d.decimals = f->decimals;
        d.kind = fieldKind(d.type, lLogical, d.length);
        d.charMaxLen = charsetMaxLen(f->charsetnr);
        // Dates and numbers carry the binary set too; only strings and blobs hold bytes.
        d.binary = f->charsetnr == 63 && (d.type == 15 || (d.type >= 249 && d.type <= 255));
        out.push_back(std::move(d));
    }
    return out;
}

void MYSQLDATASEEK(const ResultHandle& hRes, unsigned long long nRow) {
    if (hRes) hRes->seek(nRow);
}

// When called again with the same result, the column count and length source are kept from the row
// before, and only the row pointer changes. At the end of the rows the count drops to 0, which
// forces a full setup on the next call. Lengths are recomputed per row only when the result gives
// neither cell lengths nor kept lengths.
void fetchRawRow(const ResultHandle& hRes, RawRow& into) {
    const bool same = into.result == hRes;
    // A different result resets the layout decision: same is false, so the setup below runs.
    if (!same) into.result = hRes;
    // Held numbers and dates stay so: RawRow writes their texts when they are read.
    into.row = hRes ? hRes->fetch(false) : nullptr;
    if (!into.row) {
        into.count = 0;
        return;
    }
    // The next row of the same stored result is laid out as the one before.
    if (same && into.fromCells && into.count != 0) return;
    MYSQL_RES* res = hRes->get();
    into.count = res->field_count;  // mysql_num_fields, without a call per row
    into.fromCells = hRes->lengthsFromCells();
    into.kept = into.fromCells ? nullptr : hRes->keptLengths();
    if (into.fromCells || into.kept) return;
    into.lengths.resize(into.count);
    // The lengths buffer is reused: resize to the same count does not reallocate on later rows.
    hRes->lengths(into.row, into.count, into.lengths.data());
}

RawRow fetchRawRow(const ResultHandle& hRes) {
    RawRow r;
    fetchRawRow(hRes, r);
    return r;
}

ValueArray MYSQLFETCHROW(const ResultHandle& hRes, std::optional<unsigned> nColumns) {
    // With nColumns given, the array has that many slots whatever the result holds. For example, 5
    // slots over a 3-column result leave the last two at their default value.
    unsigned n = nColumns ? *nColumns : (hRes ? mysql_num_fields(hRes->get()) : 0);
    ValueArray row(n);
    RawRow raw = fetchRawRow(hRes);
    // With no further row, the array keeps its size and every slot keeps its default value.
    if (!raw.row) return row;
    for (unsigned i = 0; i < n && i < raw.count; ++i) row[i] = Value(std::string(raw.at(i)));
    return row;
}

ResultHandle MYSQLLISTFIELDS(const ConnectionHandle& h, const std::string& cTable,
                             const std::string& cPattern) {
    if (noConnection(h, "MYSQLLISTFIELDS")) return nullptr;
    // Unlike the database and table lists, this pattern is passed without escaping.
    MYSQL_RES* res = mysql_list_fields(h->get(), cTable.c_str(), orNull(cPattern));
    return res ? std::make_shared<Result>(res) : nullptr;
}

// The client library pastes the pattern between quotes as it is: a quote in it would end
// the text early. Escaped, it stays one pattern (a "\_" in it still means a plain "_").
static std::string escapedPattern(const ConnectionHandle& h, const std::string& cPattern) {
    return cPattern.empty() ? cPattern : MYSQLESCAPE(cPattern, h);
}

// An empty handle gives an empty list here without raising the argument error, unlike the entry
// points that use noConnection.
std::vector<std::string> MYSQLLISTDBS(const ConnectionHandle& h, const std::string& cPattern) {
    if (!h) return {};
    // The temporary text from escapedPattern lives until the end of this full expression, so the
    // pointer from orNull stays valid through the call.
    return firstColumn(mysql_list_dbs(h->get(), orNull(escapedPattern(h, cPattern))));
}

std::vector<std::string> MYSQLLISTTBLS(const ConnectionHandle& h, const std::string& cPattern) {
    if (!h) return {};
    return firstColumn(mysql_list_tables(h->get(), orNull(escapedPattern(h, cPattern))));
}

int MYSQLSELECTDB(const ConnectionHandle& h, const std::string& cDatabase) {
    if (noConnection(h, "MYSQLSELECTDB")) return 1;
    return fault::call(*h, fault::Call::SelectDb,
                       [&] { return selectDatabase(h->get(), cDatabase); });
}

unsigned MYSQLGETERRNO(const ConnectionHandle& h) {
    if (noConnection(h, "MYSQLGETERRNO")) return 0;
    return mysql_errno(h->get());
}

std::string MYSQLERROR(const ConnectionHandle& h) {
    if (noConnection(h, "MYSQLERROR")) return {};
    return mysql_error(h->get());
}

std::string MYSQLINFO(const ConnectionHandle& h) {
    if (noConnection(h, "MYSQLINFO")) return {};
    // The client library gives null when the server sent no information text.
    const char* info = mysql_info(h->get());
    return info ? info : std::string();
}

long long MYSQLAFFECTEDROWS(const ConnectionHandle& h) {
    if (noConnection(h, "MYSQLAFFECTEDROWS")) return -1;
    const my_ulonglong n = mysql_affected_rows(h->get());
    // The client library signals an error or a statement with no row count as all ones; that is
    // mapped to -1, the same value a missing connection gives.
    return n == static_cast<my_ulonglong>(-1) ? -1 : static_cast<long long>(n);
}

int MYSQLPING(const ConnectionHandle& h) {
    if (noConnection(h, "MYSQLPING")) return 1;
    return fault::call(*h, fault::Call::Ping, [&] { return mysql_ping(h->get()); });
}

int MYSQLCOMMIT(const ConnectionHandle& h) {
    if (noConnection(h, "MYSQLCOMMIT")) return 1;
    return fault::call(*h, fault::Call::Commit, [&] { return mysql_commit(h->get()); });
}

int MYSQLROLLBACK(const ConnectionHandle& h) {
    if (noConnection(h, "MYSQLROLLBACK")) return 1;
    return fault::call(*h, fault::Call::Rollback, [&] { return mysql_rollback(h->get()); });
}

int MYSQL_NEXT_RESULT(const ConnectionHandle& h) {
    if (noConnection(h, "MYSQL_NEXT_RESULT")) return 1;
    // Past the last result nothing is read from the server.
    if (!mysql_more_results(h->get())) return mysql_next_result(h->get());
    return fault::call(*h, fault::Call::NextResult, [&] { return mysql_next_result(h->get()); });
}

bool _SETMULTISTATEMENT(const ConnectionHandle& h, int nOn) {
    if (noConnection(h, "_SETMULTISTATEMENT")) return false;
    // The client library returns non-zero on refusal, which becomes true.
    return mysql_set_server_option(h->get(), nOn ? MYSQL_OPTION_MULTI_STATEMENTS_ON
                                                 : MYSQL_OPTION_MULTI_STATEMENTS_OFF) != 0;
}

std::string MYSERVERINFO(const ConnectionHandle& h) {
    if (noConnection(h, "MYSERVERINFO")) return {};
    const char* s = mysql_get_server_info(h->get());
    return s ? s : "";
}

std::string MYCLIENTINFO() {
    // Needs no connection: it reports the linked client library.
    return mysql_get_client_info();
}

std::string MYSQLESCAPE(std::string_view cText, const ConnectionHandle& h) {
    // Empty text returns before the handle check, so an empty text with an empty handle raises
    // nothing.
    if (cText.empty()) return std::string(cText);
    if (noConnection(h, "MYSQLESCAPE")) return {};
    // Each byte can become two, plus the terminating zero the client library writes. For example,
    // "it's" (4 bytes) gets a 9-byte buffer and comes back as the 5 bytes it\'s when backslash
    // escapes are in use.
    std::string out(cText.size() * 2 + 1, '\0');
    unsigned long n = mysql_real_escape_string(h->get(), out.data(), cText.data(), cText.size());
    // The client library returns all ones on failure, which gives empty text.
    if (n == static_cast<unsigned long>(-1)) return {};
    out.resize(n);
    return out;
}

std::string VAL2ESCAPE(std::string_view cText) {
    if (cText.empty()) return std::string(cText);
    clientLibraryForEscaping();
    std::string out(cText.size() * 2 + 1, '\0');
    // Escapes without a connection, so no connection character set or escaping mode is consulted.
    unsigned long n = mysql_escape_string(out.data(), cText.data(), cText.size());
    out.resize(n);
    return out;
}

unsigned MYAND(long long a, long long b) {
    // Negative values take part as their two's-complement bits. For example, a = -1 and b =
    // 0x1FFFFFFFF give 0xFFFFFFFF after the 32-bit mask.
    return static_cast<unsigned>(static_cast<unsigned long long>(a) &
                                 static_cast<unsigned long long>(b) & 0xFFFFFFFFull);
}

std::string B_READFILE(const std::string& cFile) {
    if (cFile.empty()) return {};
    // Binary mode: the bytes come back without newline translation. An empty name, a file that
    // cannot be opened and an empty file all give empty text.
    std::ifstream in(cFile, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace brovan
