#pragma once

// The functions over the MySQL client library. The library's classes call these, never the
// client library itself. A connection argument without a connection raises the argument
// error (BASE/2020) through the process-wide error handler, then gives the failure result.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/binding/field_desc.h"
#include "db/binding/handles.h"
#include "db/value.h"

namespace brovan {

using DecodeCallback = std::function<std::string(const std::string&)>;

// Limits of a connection, in seconds; 0 leaves the client library without one. connect
// covers reaching the server and its greeting; read is the longest wait for any answer
// (a statement running longer is cut off as a lost connection); write the longest wait to
// hand the server a statement.
struct ConnectTimeouts {
    int connect = 0;
    int read = 0;
    int write = 0;
};

// Opens a connection (utf8mb4, set through the client library so that escaping knows it).
// The handle comes back also when the connect failed; no handle only when the client
// library could not make a connection object. decode is applied to database, password,
// user and host, in this order, before connecting.
ConnectionHandle MYSQLCONNECT(const std::string& cHost, const std::string& cUser,
                              const std::string& cPassword, int nPort, unsigned long nFlags,
                              const std::string& cDatabase, const DecodeCallback& decode = {},
                              const ConnectTimeouts& timeouts = {});

// A connection to the embedded server, the server running in this process. The first call
// starts it: "--no-defaults" comes first, then aArgs ("--datadir=..." is needed: the data
// folder must exist), and the messages folder unless aArgs names one. It runs until the
// process ends and cannot start twice: a later call with the same aArgs and aGroups
// connects to it, one with others gets no handle. No handle also when the server does
// not start (then it cannot be started again in this process) or in the library over
// the client library, which has no embedded server; MYSQLNOHANDLEREASON says why. A
// handle comes back also when only the connect failed (as an unknown database): its error
// number says why, and the server stays up.
ConnectionHandle MYSQLEMBEDDED(const std::string& cDatabase,
                               const std::vector<std::string>& aArgs = {},
                               const std::vector<std::string>& aGroups = {});

// Why the last MYSQLCONNECT or MYSQLEMBEDDED of this thread gave no handle.
NoHandleReason MYSQLNOHANDLEREASON();

// What an idle connection shows without asking the server: Quiet (nothing arrived), Closed
// (never opened, or the server closed or reset it) or Pending (the server sent something
// unasked, as a farewell before closing; only a round trip tells whether it still lives).
enum class LinkState { Quiet, Closed, Pending };
LinkState MYSQLLINKSTATE(const ConnectionHandle& h);
// Whether the session, as of the server's last answer, holds a transaction open or runs
// without autocommit: its work would be lost with the connection.
bool MYSQLINTRANSACTION(const ConnectionHandle& h);
// Sets the longest wait for an answer of an open connection, in seconds (0: none), from
// its next statement on. False when the connection cannot take it (the embedded server has
// nothing to wait for).
bool MYSQLSETREADTIMEOUT(const ConnectionHandle& h, int nSeconds);
// Whether the session reads backslashes in quoted texts literally (NO_BACKSLASH_ESCAPES), as
// the server last told the connection.
bool MYSQLNOBACKSLASHESCAPES(const ConnectionHandle& h);

int MYSQLQUERY(const ConnectionHandle& h, std::string_view cSql);  // 0 on success
ResultHandle MYSQLSTORERESULT(const ConnectionHandle& h);          // none: no result set
unsigned MYSQLFIELDCOUNT(const ConnectionHandle& h);
unsigned long long MYSQLNUMROWS(const ResultHandle& hRes);
std::vector<FieldDesc> MYSQLRESULTSTRUCTURE(const ResultHandle& hRes, bool lCaseSensitive,
                                            bool lLogical);
void MYSQLDATASEEK(const ResultHandle& hRes, unsigned long long nRow);  // constant time
// The next row: one text per column (SQL NULL as empty text); no value everywhere when
// there is no further row.
ValueArray MYSQLFETCHROW(const ResultHandle& hRes, std::optional<unsigned> nColumns = {});

// The next row without copying its texts (RawRow, db/handles.h).
RawRow fetchRawRow(const ResultHandle& hRes);
// The same into a row whose storage is reused.
void fetchRawRow(const ResultHandle& hRes, RawRow& into);

ResultHandle MYSQLLISTFIELDS(const ConnectionHandle& h, const std::string& cTable,
                             const std::string& cPattern = {});
std::vector<std::string> MYSQLLISTDBS(const ConnectionHandle& h, const std::string& cPattern = {});
std::vector<std::string> MYSQLLISTTBLS(const ConnectionHandle& h, const std::string& cPattern = {});
int MYSQLSELECTDB(const ConnectionHandle& h, const std::string& cDatabase);  // 0 on success
unsigned MYSQLGETERRNO(const ConnectionHandle& h);
std::string MYSQLERROR(const ConnectionHandle& h);
int MYSQLPING(const ConnectionHandle& h);  // 0 alive
// What the server said of the last statement ("Rows matched: ..." for an UPDATE); empty
// when it said nothing.
std::string MYSQLINFO(const ConnectionHandle& h);
// The rows the last statement changed; -1 when the client library knows of none.
long long MYSQLAFFECTEDROWS(const ConnectionHandle& h);
int MYSQLCOMMIT(const ConnectionHandle& h);                   // 0 on success
int MYSQLROLLBACK(const ConnectionHandle& h);                 // 0 on success
int MYSQL_NEXT_RESULT(const ConnectionHandle& h);             // 0 more, -1 no more, > 0 error
bool _SETMULTISTATEMENT(const ConnectionHandle& h, int nOn);  // true when refused
std::string MYSERVERINFO(const ConnectionHandle& h);
std::string MYCLIENTINFO();
std::string MYSQLESCAPE(std::string_view cText, const ConnectionHandle& h);
std::string VAL2ESCAPE(std::string_view cText);    // without a connection
unsigned MYAND(long long a, long long b);          // bitwise AND of the low 32 bits
std::string B_READFILE(const std::string& cFile);  // whole file; empty when it cannot be read

}  // namespace brovan
