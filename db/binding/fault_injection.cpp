/*
 * Keeps the fault seam's armed state under one mutex. failCall sets the countdown, the fate and a
 * fresh tally, and raises the atomic flag that lets call() reach due(). due counts each eligible
 * call and, on the last one, drops the flag and records which call fired. lose then breaks the
 * connection's socket and writes the lost-connection error into the connection and, when given,
 * the statement.
 */
#include "db/binding/fault_injection.h"

#include <mysql.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "db/error_codes.h"

namespace brovan::fault {

namespace detail {
std::atomic<bool> armed{false};
}  // namespace detail

namespace {

std::mutex lock;
unsigned long remaining = 0;
Fate armedFate = Fate::NotSent;
Tally counted;

}  // namespace

bool available() {
#ifdef BROVAN_NO_FAULT_SEAM
    return false;
#else
    return true;
#endif
}

void failCall(unsigned long n, Fate fate) {
    std::lock_guard guard(lock);
    remaining = n;
    armedFate = fate;
    counted = {};
    // Raised only for a positive count, so disarming with 0 also stops the lock-free check in
    // call() from reaching due().
    detail::armed.store(n > 0, std::memory_order_relaxed);
}

void disarm() {
    failCall(0);
}

Tally tally() {
    std::lock_guard guard(lock);
    return counted;
}

const char* callName(Call call) {
    switch (call) {
        case Call::Connect:
            return "connect";
        case Call::Query:
            return "query";
        case Call::StoreResult:
            return "store result";
        case Call::FetchRow:
            return "fetch row";
        case Call::NextResult:
            return "next result";
        case Call::SelectDb:
            return "select database";
        case Call::Ping:
            return "ping";
        case Call::Commit:
            return "commit";
        case Call::Rollback:
            return "rollback";
        case Call::Prepare:
            return "prepare";
        case Call::Execute:
            return "execute";
        case Call::StmtStoreResult:
            return "statement store result";
    }
    return "?";
}

namespace detail {

bool due(const Connection& c, Call call, Fate& fate) {
#ifdef EMBEDDED_LIBRARY
    (void)c;
    (void)call;
    (void)fate;
    return false;
#else
    // In-process connections and null handles return before the lock, so they never show in the
    // tally's count.
    if (c.inProcess() || !c.get()) return false;
    std::lock_guard guard(lock);
    if (remaining == 0) return false;
    ++counted.calls;
    // Example: failCall(3) takes remaining from 3 to 2 to 1 without firing, and the third call
    // takes it to 0 and fires, with calls at 3.
    if (--remaining > 0) return false;
    armed.store(false, std::memory_order_relaxed);
    counted.fired = true;
    counted.call = call;
    fate = armedFate;
    return true;
#endif
}

void lose(st_mysql* mysql, st_mysql_stmt* stmt) {
#ifdef EMBEDDED_LIBRARY
    (void)mysql;
    (void)stmt;
#else
    static constexpr const char* kText = "Lost connection to server during query";
    // The connection's socket is replaced by one whose peer is gone: the server's end
    // closes (the session ends), and the client library reads end of file and writes
    // fail from now on, as on a connection the network dropped.
    my_socket fd = mysql_get_socket(mysql);
    int pair[2];
    // pair[1] is closed before dup2, so the descriptor the library keeps now has no peer, and dup2
    // closes the real socket underneath it.
    if (fd != static_cast<my_socket>(-1) &&
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0) {
        close(pair[1]);
        dup2(pair[0], fd);
        close(pair[0]);
    }
    // What the client library leaves after failing to read an answer: no result pending.
    mysql->status = MYSQL_STATUS_READY;
    mysql->server_status &= ~SERVER_MORE_RESULTS_EXIST;
    mysql->field_count = 0;
    auto setError = [](unsigned& number, char* text, char* state) {
        number = kServerLostError;
        // strncpy leaves no terminator when the text fills the buffer, hence the explicit zero on
        // the next line.
        std::strncpy(text, kText, MYSQL_ERRMSG_SIZE - 1);
        text[MYSQL_ERRMSG_SIZE - 1] = '\0';
        std::strcpy(state, "HY000");
    };
    setError(mysql->net.last_errno, mysql->net.last_error, mysql->net.sqlstate);
    if (stmt) {
        // A statement that has been executed or is being fetched drops back to prepared, so no
        // result stays pending on it.
        if (stmt->state > MYSQL_STMT_PREPARED) stmt->state = MYSQL_STMT_PREPARED;
        setError(stmt->last_errno, stmt->last_error, stmt->sqlstate);
    }
#endif
}

void freeResult(st_mysql_res* res) {
    mysql_free_result(res);
}

}  // namespace detail

}  // namespace brovan::fault
