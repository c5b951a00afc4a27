#pragma once

// Test-only: fails the nth call to the client library as a lost connection fails it, so
// that a test can walk an operation through a failure at each of its calls. Internal to
// the library (never installed); programs never arm it.
//
// Counted are the calls that talk to the server: connecting, sending a statement (text or
// prepared: prepare, execute), reading its rows (storing a result; fetching a row of a
// streamed result), the next result of a multi-statement, selecting a database, a ping,
// commit and rollback. Calls answered from memory (fetching from a stored result or a
// stored prepared result, escaping) never fail in the client library either and are not
// counted; nor are the administrative round trips (lists of fields, tables, databases) or
// the calls of a connection to the embedded server, which has no connection to lose.
//
// What the failing call does, as the client library does when the connection breaks:
// - it returns its failure value (non-zero, or no result, no row, no connection) and the
//   connection's error, and the statement's for prepared calls, is 2013 "Lost connection
//   to server during query" (HY000);
// - the connection is really lost: its socket is closed, so the server ends the session
//   (rolling back its open transaction and releasing its locks) and the connection shows
//   closed to a poll. The client library meets the dead socket on its next call itself:
//   a statement sent on it fails with 2006 "Server has gone away", a read with 2013.
// With Fate::NotSent the call never reached the server (a connect never connected); with
// Fate::AnswerLost the server carried it out (a COMMIT committed, a connect connected) and
// the connection broke before its answer arrived, the case whose outcome the caller
// cannot know.
//
// Cost when not armed: one relaxed atomic load per counted call. Armed, every thread's
// calls count: arm it where one thread uses the library. Built with BROVAN_FAULT_SEAM off
// (CMake), the calls go straight to the client library and available() is false: the
// build to measure the seam's cost against.

#include <atomic>
#include <type_traits>
#include <utility>

#include "db/binding/handles.h"

struct st_mysql_res;
struct st_mysql_stmt;

// The test seam is exported from the shared library, the one part of the binding that is:
// the program's tests arm it through the library the program links.
#define BROVAN_FAULT_API __attribute__((visibility("default")))

namespace brovan::fault {

enum class Call {
    Connect,
    Query,
    StoreResult,
    FetchRow,
    NextResult,
    SelectDb,
    Ping,
    Commit,
    Rollback,
    Prepare,
    Execute,
    StmtStoreResult
};
enum class Fate { NotSent, AnswerLost };

// Whether this build of the library has the seam.
BROVAN_FAULT_API bool available();
// The nth counted call from now (1: the next one) fails with fate; 0 disarms.
BROVAN_FAULT_API void failCall(unsigned long n, Fate fate = Fate::NotSent);
BROVAN_FAULT_API void disarm();

// What happened since failCall: calls counted, and whether (and which) call was failed.
struct Tally {
    unsigned long calls = 0;
    bool fired = false;
    Call call = Call::Connect;
};
BROVAN_FAULT_API Tally tally();
BROVAN_FAULT_API const char* callName(Call call);

// Used by the binding's calls only, inside the library.
namespace detail {
extern std::atomic<bool> armed;
// Counts the call; true (and the fate) when it is the one to fail.
bool due(const Connection& c, Call call, Fate& fate);
// Breaks the connection and sets the error as the client library does on a lost one.
void lose(st_mysql* mysql, st_mysql_stmt* stmt);
// Frees a result that the failed call read but does not hand over.
void freeResult(st_mysql_res* res);
}  // namespace detail

// real() as the client library call it wraps, failed when it is the one due. The
// failure value is null for pointers and 1 for the functions that give 0 on success.
// A prepared statement's call names the statement, which takes the error as well.
template <class F>
auto call(const Connection& c, st_mysql_stmt* stmt, Call kind, F&& real) {
#ifdef BROVAN_NO_FAULT_SEAM
    (void)c;
    (void)kind;
    (void)stmt;
    return real();
#else
    using R = std::invoke_result_t<F>;
    Fate fate = Fate::NotSent;
    if (!detail::armed.load(std::memory_order_relaxed) || !detail::due(c, kind, fate)) [[likely]]
        return real();
    if (fate == Fate::AnswerLost) {
        if constexpr (std::is_same_v<R, st_mysql_res*>) {
            if (R res = real()) detail::freeResult(res);
        } else {
            (void)real();
        }
    }
    detail::lose(c.get(), stmt);
    if constexpr (std::is_pointer_v<R>)
        return R{};
    else
        return R{1};
#endif
}
template <class F>
auto call(const Connection& c, Call kind, F&& real) {
    return call(c, nullptr, kind, std::forward<F>(real));
}

}  // namespace brovan::fault
