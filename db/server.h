#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/brovan_export.h"
#include "db/field_desc.h"
#include "db/handles.h"
#include "db/prepared.h"
#include "db/transaction.h"
#include "db/value.h"

namespace brovan {

class TBrovanQry;
class Statement;
struct PreparedCache;
struct TableKeyCache;

// One connection to a MySQL server: statements, the open queries and the server registry.
// Failures never throw: they are reported through CheckError and the operation returns
// false, 0, an empty text or no value (a typed read of a plain type, Get<T>, which has no
// such value, throws FieldReadError after the report).
//
// A dropped connection never loses a statement unseen. Before each statement the
// connection is checked (a ping when it was idle nPingAfterIdle seconds); found dead, it is
// replaced and the statement sent on the new one. A statement whose connection died after
// it was sent may or may not have run: it is reported (2013 or 2006) and not sent again;
// the connection is replaced for what follows. A transaction dies with its connection:
// the loss is reported (9046) and every further statement is refused with 9046 until the
// caller ends the transaction (RollBack, CommitTransaction, BeginTransaction or a COMMIT,
// ROLLBACK, BEGIN or START TRANSACTION statement); none runs in autocommit in its place.
// Passwords written in statements (IDENTIFIED BY 'x', PASSWORD('x'), ...) are masked in
// traces, callbacks and error reports.
//
// Threads: one connection, one thread at a time: a server and the queries made on it are
// used by one thread at a time (any thread, not only the one that made them). What is
// process-wide (the registry of servers and the default server, the error handler, the
// switches, the error language, the connection defaults) is locked and safe from any thread.
class BROVAN_EXPORT TBrovanSrv : public std::enable_shared_from_this<TBrovanSrv> {
public:
    // (server, error number, internal number?, extra text)
    using ErrorCallback = std::function<void(TBrovanSrv& oServer, int nError, bool lInternal,
                                             const std::optional<std::string>& cExtra)>;
    using DecryptCallback = std::function<std::string(const std::string&)>;
    using AfterQueryCallback = std::function<void(TBrovanSrv& oServer, const std::string& cSql)>;
    using MultiQryCallback = std::function<void(int nPosition, int nTotal)>;
    // (statement, operation that sent it, source line)
    using DebugCallback =
        std::function<void(const std::string& cText, const std::string& cOperation, int nLine)>;

    // Connects, registers the server under its name (TEMP1, TEMP2, ... when none is given)
    // and makes it the default server, also when the connection failed.
    static std::shared_ptr<TBrovanSrv> New(const std::string& cHost, const std::string& cUser,
                                           const std::string& cPassword, int nPort = 3306,
                                           unsigned long nFlags = 0,
                                           const std::string& cDBName = {},
                                           ErrorCallback bOnError = {},
                                           const std::string& cNameHost = {},
                                           DecryptCallback bDecrypt = {});
    // New's arguments by name, with the same defaults, and the connection's limits.
    struct NewOptions {
        std::string cHost;                   // the server, or a list "host[:port],..."
        std::string cUser;                   // the account
        std::string cPassword;               // its password (passed through bDecrypt)
        int nPort = 3306;                    // the port of entries without one
        unsigned long nFlags = 0;            // the client flags of the connection
        std::string cDBName;                 // the database in use; empty: none
        ErrorCallback bOnError;              // where its errors go; empty: the process-wide handler
        std::string cNameHost;               // the name it is registered under; empty: TEMPn
        DecryptCallback bDecrypt;            // reads the stored account texts; empty: as they are
        std::optional<int> nConnectTimeout;  // seconds; none: nDefaultConnectTimeout
        std::optional<int> nReadTimeout;     // seconds; none: nDefaultReadTimeout
        std::optional<int> nWriteTimeout;    // seconds; none: nDefaultWriteTimeout
    };
    // As New above, its arguments named; the limits hold for this server's connections only.
    static std::shared_ptr<TBrovanSrv> New(const NewOptions& oOptions);
    // A server on the embedded server, the one running inside this process, started by the
    // first call with aServerArgs ("--datadir=FOLDER" at least) and aGroups (see
    // MYSQLEMBEDDED). Registered and made the default as New does, also when it failed;
    // lReConnect is false. In the library over the client library it reports 9050 and
    // has no connection.
    static std::shared_ptr<TBrovanSrv> Embedded(const std::string& cDBName = {},
                                                const std::vector<std::string>& aServerArgs = {},
                                                const std::vector<std::string>& aGroups = {},
                                                ErrorCallback bOnError = {},
                                                const std::string& cNameHost = {});
    ~TBrovanSrv();
    TBrovanSrv(const TBrovanSrv&) = delete;
    TBrovanSrv& operator=(const TBrovanSrv&) = delete;

    // Opens a new connection; absent arguments come from the fields (a server on the
    // embedded server connects to it again). Neither stores the handle nor checks for errors.
    ConnectionHandle Connect(std::optional<std::string> cHost = {},
                             std::optional<std::string> cUser = {},
                             std::optional<std::string> cPassword = {},
                             std::optional<int> nPort = {},
                             std::optional<unsigned long> nFlags = {},
                             std::optional<std::string> cDBName = {});
    void ReConnect();  // new connection, then every open query runs again
    void End();        // ends the open queries, closes the connection, leaves the registry

    // Statements
    bool SqlQuery(std::string_view cSql);
    bool Execute(std::string_view cSql) { return SqlQuery(cSql); }
    std::shared_ptr<TBrovanQry> Query(const std::string& cSql);
    std::shared_ptr<TBrovanQry> SelectTable(
        const std::vector<std::string>& aColumns = {}, const std::vector<std::string>& aTables = {},
        const std::string& cWhere = {}, const std::string& cGroup = {},
        const std::string& cHaving = {}, const std::string& cOrder = {},
        const std::string& cLimit = {}, bool lWithRollUp = false);
    // Runs the statements in order, by default inside a transaction; empty and blank entries
    // are skipped. The first statement that fails ends the batch, which is then reported
    // (9025 with that statement and the server's number and text) and gives false. Inside
    // the transaction the batch is all or nothing: a failure (also of BEGIN or COMMIT) rolls
    // back, and true means all was committed; the batch's transaction ends with it. A
    // statement that commits by itself (CREATE, DROP, ALTER, BEGIN, ...) cannot be part of
    // it: such a batch is refused before anything runs (9066). Without a transaction, the
    // statements before the failure stay done and the rest are not run.
    bool MultiQuery(const std::vector<std::string>& aSql, bool lTransaction = true,
                    MultiQryCallback bOnMultiQry = {});
    int NextResult();
    bool SetMultiStatement(int nOn);
    bool BeginTransaction();
    bool CommitTransaction();
    int RollBack();
    // A transaction that rolls back when its object leaves scope unless committed
    // (transaction.cpp). One at a time: while one is open on the connection (an object,
    // BeginTransaction, a MultiQuery batch) it is refused (9090) and the object holds
    // none; while an object holds one, BeginTransaction and a MultiQuery batch in a
    // transaction are refused (9090).
    TBrovanTransaction Transaction();
    bool SelectDB(const std::string& cDBName);
    long long LastInsertID();
    bool Ping();
    std::string GetServerInfo();
    std::string GetClientInfo();
    void Debug(const std::string& cText, const std::string& cOperation = {}, int nLine = 0);

    // Bound parameters (prepared.cpp): each "?" of the statement takes the next value, sent
    // apart from the statement as it is (texts and bytes unescaped, numbers exactly, no
    // value and the empty date as NULL). The statement is prepared on the server once per
    // connection and kept (nPreparedKept at most, the least used dropped first); after a
    // reconnection it is prepared again. A failure before the statement ran (preparing it,
    // a connection found dead) is retried as SqlQuery does; one whose fate is unknown
    // (2013 during it) is reported and never sent again.
    bool Execute(std::string_view cSql, const ValueArray& aParams);
    // A SELECT's rows read through the query as any other (by name, Skip, Eof, editing).
    std::shared_ptr<TBrovanQry> Query(const std::string& cSql, const ValueArray& aParams);
    bool InsertBound(const std::string& cTable, const std::vector<std::string>& aColumns,
                     const ValueArray& aValues);
    // One statement for many rows, sent nStep rows at a time in one exchange each (array
    // binding; one by one where the server cannot take arrays). With lTransaction the
    // batch is all or nothing: the first refused row ends it, and the report names it.
    // Without, it goes past refused rows: the others are stored and the report names every
    // refused row with its error. Each refusal is also reported through CheckError.
    BatchReport ExecuteBatch(std::string_view cSql, const std::vector<ValueArray>& aRows,
                             int nStep = 500, bool lTransaction = true);
    BatchReport InsertBatch(const std::string& cTable, const std::vector<std::string>& aColumns,
                            const std::vector<ValueArray>& aRows, int nStep = 500,
                            bool lTransaction = true);
    int nPreparedKept = 64;

    // Statement builders (writes.cpp)
    bool Insert(const std::string& cTable, const std::vector<std::string>& aColumns,
                const ValueArray& aValues, const std::string& cOnDuplicate = {});
    bool hInsert(const std::string& cTable, const ValueMap& hValues,
                 const std::string& cOnDuplicate = {});
    // A value given as a one-element array adds to the column (CONCAT for long texts).
    bool Update(const std::string& cTable, const std::vector<std::string>& aColumns,
                const ValueArray& aValues, const std::string& cWhere = {});
    bool hUpdate(const std::string& cTable, const ValueMap& hValues,
                 const std::string& cWhere = {});
    std::vector<FieldDesc> TableStructure(const std::string& cTable);
    // The rows the query's statement gives without its ORDER BY and LIMIT (query_paging.cpp).
    long long GetRowsFromQry(const std::shared_ptr<TBrovanQry>& oQry);

    // Administration (admin_*.cpp). Names of databases, tables and columns are lower-cased
    // as B_LOWERCASE does; names and values pasted into statements are written as quoted
    // names and escaped literals where a plain name would not do.
    bool DBCreate(const std::string& cDB, bool lIfNotExists = true,
                  const std::string& cCharSet = {}, const std::string& cCollate = {});
    bool DeleteDB(const std::string& cDB, bool lIfExists = false);
    bool DBExist(const std::string& cDB);
    // Field definitions: {name, type letter, length, decimals, not-null, default}.
    bool CreateTable(const std::string& cTable, const std::vector<ValueArray>& aStruct,
                     const std::string& cPrimaryKey = {}, const std::string& cUniqueKey = {},
                     const std::string& cAutoIncrement = {}, const std::string& cOptions = {},
                     bool lIfNotExists = true, bool lVerify = true);
    bool DeleteTables(const std::vector<std::string>& aTables, bool lIfExists = false);
    bool TableExist(const std::string& cTable);
    // A field is a name, or {name, 1 ASC / 2 DESC}; nType an IndexKind, nAlgorithm an
    // IndexAlgorithm (other numbers: a plain INDEX, no USING).
    enum IndexKind : int {
        kIndex = 0,          // INDEX
        kUniqueIndex = 1,    // UNIQUE
        kFulltextIndex = 2,  // FULLTEXT
        kSpatialIndex = 3,   // SPATIAL
        kPrimaryKey = 4,     // PRIMARY KEY
    };
    enum IndexAlgorithm : int { kNoAlgorithm = 0, kBtree = 1, kHash = 2, kRtree = 3 };
    enum IndexOrder : int { kAscending = 1, kDescending = 2 };  // the second of {name, order}
    bool CreateIndex(const std::string& cName, const std::string& cTable, const ValueArray& aFields,
                     int nType = kIndex, int nAlgorithm = kNoAlgorithm);
    bool DeleteIndex(const std::string& cName, const std::string& cTable, bool lPrimary = false);
    // The actions of a foreign key (another number: NO ACTION). False, and nothing sent,
    // when a table is not InnoDB.
    enum ForeignAction : int { kRestrict = 1, kCascade = 2, kSetNull = 3, kNoAction = 4 };
    bool CreateForeign(const std::string& cName, const std::string& cTable,
                       const ValueArray& aColumns, const std::string& cRefTable,
                       const ValueArray& aRefColumns, bool lOnDelete = false,
                       int nOnDelete = kNoAction, bool lOnUpdate = false,
                       int nOnUpdate = kNoAction);
    bool DeleteForeign(const std::string& cName, const std::string& cTable);
    bool ChangeEngine(const std::string& cTable, const std::string& cEngine);
    void ChangeEngineAll(const std::string& cEngine);
    void Compact(const std::string& cTable = {});  // every table when none is given
    std::string GetEngine(const std::string& cTable, std::optional<std::string> cDB = {});
    // Column name (lower case) -> the column's empty value; nothing after 9040.
    std::optional<ValueMap> TableInitValues(const std::string& cTable);
    bool IsAutoIncrement(const std::string& cField, const std::string& cTable);
    long long GetAutoIncrement(const std::string& cTable);
    Value LastDownData(const std::string& cTable, const std::string& cField,
                       const Value& uDefault = {});
    std::vector<std::string> ListDBs(const std::string& cWild = {});     // _ and % wildcards
    std::vector<std::string> ListTables(const std::string& cWild = {});  // _ and % wildcards
    // Host defaults to cHost, database to "*", privileges to ALL PRIVILEGES. False, and
    // nothing sent, when host or user is empty.
    bool AddUser(const std::string& cHost, const std::string& cUser,
                 const std::string& cPassword = {}, const std::string& cDB = {},
                 bool lCreateDB = false, const std::vector<std::string>& aPrivileges = {},
                 const std::string& cOptions = {});
    bool RevokePrivileges(const std::string& cHost, const std::string& cUser,
                          const std::string& cDB = {},
                          const std::vector<std::string>& aPrivileges = {});
    // "user", "user@host" or user and host apart.
    bool DropUser(const std::string& cUser, const std::string& cHost = {});
    bool RenameUser(const std::string& cUser, const std::string& cHost,
                    const std::string& cNewUser);
    // 1 administration, 2 all but server-wide (default), 3 table, 4 every privilege.
    std::vector<std::string> GetPrivileges(int nContext = 2);
    // "call proc( arg,...)"; every result the procedure gives is read, so the connection is
    // ready for the next statement. 9045 without a procedure name.
    bool Call(const Value& cProc = {}, const ValueArray& aArgs = {});
    // The procedure's first result set; the rest are read and dropped.
    std::shared_ptr<TBrovanQry> ReturnCall(const Value& cProc = {}, const ValueArray& aArgs = {});
    // The file's statements (cut at ";" outside quotes, names and comments) through
    // MultiQuery, all or nothing between the statements that commit by themselves (CREATE,
    // DROP, ALTER, ...), each of which runs alone. The first failure stops the script, and
    // nScriptKept says how many of its statements stayed (0: nothing of it). An unreadable
    // file is reported (9047).
    bool ExecuteScript(const std::string& cFile, MultiQryCallback bOnMultiQry = {});
    int nScriptKept = 0;
    // The records of the DBF table open under cAlias (DBFUSE), from its current record to
    // its end, into cTable in INSERTs of nStep records. Nothing when no statement was sent,
    // else whether the last one succeeded; false after a reported fault.
    std::optional<bool> InsertFromDbf(const std::string& cTable, const std::string& cAlias,
                                      int nStep = 500, const std::vector<std::string>& aFields = {},
                                      std::function<void()> bOnStep = {},
                                      const std::string& cOnDuplicate = {});
    // Backup and restore (backup.cpp, restore.cpp)
    // (code, table, number of tables, table number, rows so far); true asks to stop.
    using BackupCallback = std::function<bool(int nCode, const std::string& cTable, int nTables,
                                              int nTableNo, long long nRows)>;
    // The codes of a BackupCallback.
    enum BackupCode : int {
        kBackupCancelled = 0,  // stopped by a cancel: no file written (the rest are 0)
        kBackupStarting = 1,   // the snapshot is taken, the file begins (the rest are 0)
        kBackupTable = 2,      // a table begins: its name, number of tables, its number
        kBackupWritten = 3,    // the complete file is in place: cTable is its name
        kBackupRows = 4,       // of the table: its rows written so far (a view: once, 0)
    };
    // (code, current table, number of lines, line number); true asks to stop.
    using RestoreCallback = std::function<bool(int nCode, const std::string& cTable,
                                               long long nLines, long long nLineNo)>;
    // The codes of a RestoreCallback.
    enum RestoreCode : int {
        kRestoreCancelled = 0,  // stopped by a cancel (the rest are empty or 0)
        kRestoreStarting = 1,   // the file is read and checked: statements follow
        kRestoreStatement = 3,  // the statement at line nLineNo of nLines (of cTable) runs next
        kRestoreDone = 4,       // every statement ran
    };
    // Writes the tables to cFile, read from one consistent snapshot on a connection of its
    // own. True when no complete backup was written: cancelled, or failed (then reported
    // and lError set). An earlier file of that name is only replaced by a complete one.
    bool Backup(const std::vector<std::string>& aTables, const std::string& cFile,
                bool lDrop = false, bool lOverwrite = false, long long nStep = 500,
                std::optional<std::string> cHeader = {}, const std::string& cFooter = {},
                bool lCancel = false, BackupCallback bOnBackUp = {});
    // Backup's arguments after the file by name, with the same defaults.
    struct BackupOptions {
        bool lDrop = false;                  // the file drops and makes each table again
        bool lOverwrite = false;             // an existing file of that name is replaced
        long long nStep = 500;               // rows per INSERT (and per progress call)
        std::optional<std::string> cHeader;  // the file's first lines; none: the default
        std::string cFooter;                 // its last lines; empty: the default
        bool lCancel = false;                // cancelled before it begins
        BackupCallback bOnBackUp;            // progress, as for Backup above
    };
    // As Backup above, its arguments after the file named.
    bool Backup(const std::vector<std::string>& aTables, const std::string& cFile,
                const BackupOptions& oOptions);
    // Replays a file written by Backup ("-": the standard input) into cDatabase, or into
    // the file's own database when none is named; the session's database is put back
    // afterwards. True when every statement ran; false when cancelled, or failed (then
    // reported and lError set). A file that is no backup is refused (9020) before anything
    // is sent.
    bool Restore(const std::string& cFile, bool lCancel = false, RestoreCallback bOnRestore = {},
                 const std::string& cDatabase = {});
    std::string CreateInfo(const std::string& cTable);  // the table's CREATE TABLE, one line
    long long GetRowsFromTable(const std::string& cTable);

    // ---- rows a write touched (server_rows.cpp)
    // For an UPDATE the rows its condition found, changed or not (an UPDATE of a row that
    // another program deleted finds none and is no error); for other writes the rows they
    // changed. Ask right after the write: the next statement replaces the count. -1 when
    // unknown: no connection, or the last statement failed.
    long long MatchedRows();

    // Errors
    void CheckError(std::optional<int> nError = {}, std::optional<std::string> cExtra = {});
    std::string ErrorTxt() const;
    unsigned ErrorNo();

    // Query bookkeeping
    static long long GetQueryId();
    void AddQuery(const std::shared_ptr<TBrovanQry>& oQry);
    void CloseQuery(long long nQryId);
    void CloseAllQuery();
    std::vector<std::shared_ptr<TBrovanQry>> aQueries() const;  // open, in order of creation

    // Registers the server under a new name (the registry's entry is renamed).
    void SetNameServer(const std::string& cName);

    // Fields
    std::string cHost;
    std::string cUser;
    int nPort = 3306;
    unsigned long nFlags = 0;
    std::string cDBName;
    ErrorCallback bOnError;
    std::string cNameHost;
    DecryptCallback bDecrypt;
    ConnectionHandle hMysql;
    bool lReConnect = true;
    bool lError = false;
    int nInternalError = 0;
    AfterQueryCallback bOnAfterQuery;
    MultiQryCallback bOnMultiQry;
    DebugCallback bDebug;
    BackupCallback bOnBackUp;
    RestoreCallback bOnRestore;
    Value Cargo;
    const std::string cBuild = "25-Jan-12 6:41:25 AM";

    // Limits of the connection in seconds (0: none), used by each Connect: reaching the
    // server, the longest wait for an answer (a statement that runs longer is cut off and
    // reported as a lost connection), the longest wait to hand over a statement. A new
    // server takes the process-wide defaults below.
    int nConnectTimeout = nDefaultConnectTimeout;
    int nReadTimeout = nDefaultReadTimeout;
    int nWriteTimeout = nDefaultWriteTimeout;
    // A statement after this many seconds without an exchange with the server is preceded
    // by a ping (negative: never); a connection closed by the server is seen without one.
    int nPingAfterIdle = 5;

    // Several servers and clusters (failover.cpp). cHost may list servers,
    // "host[:port],host[:port],..." (entries without a port use nPort): a connection goes to
    // the first that answers, and after a lost connection to the next one that answers,
    // round the list. A node of a cluster that is not ready for statements is passed over
    // while another answers. On a cluster node the session's reads, updates and deletes
    // first wait until the node has applied every write the cluster committed before them,
    // so that after a failover the program reads what it wrote.
    //
    // A write the server rolled back as a deadlock (1213: on a cluster, a conflicting write
    // committed first on another node) is sent again up to nDeadlockRetries times, after a
    // short pause, when nothing else is lost with it: a statement outside a transaction, or
    // a MultiQuery batch in its transaction as a whole. Inside a transaction of the caller
    // the deadlock is reported and the transaction counts as lost (9046, as for a lost
    // connection) until the caller ends it.
    int nDeadlockRetries = 3;
    // With more than one server listed, the most one connection attempt waits in seconds
    // (the smaller of this and nConnectTimeout; 0: nConnectTimeout alone).
    int nHostConnectTimeout = 2;
    // With more than one server listed, the most one answer is waited for in seconds (the
    // smaller of this and nReadTimeout; 0: nReadTimeout alone). A node that takes longer
    // counts as failed: the connection is dropped, the statement is reported as one whose
    // connection died under it, and the next statement goes to the next node. A refusal of
    // a node that is not ready (1047) sends the statement on to the next node: it never ran.
    int nHostReadTimeout = 3;
    // For its lifetime the server's statements may take nReadTimeout, also with a list: for
    // what legitimately runs long (a backup, a restore, an export).
    class LongStatements {
    public:
        // Long statements on the server until the object ends.
        explicit LongStatements(TBrovanSrv& oServer);
        ~LongStatements();
        LongStatements(const LongStatements&) = delete;
        LongStatements& operator=(const LongStatements&) = delete;

    private:
        TBrovanSrv& server_;
    };
    bool lCluster = false;            // the connection is to a node of a cluster
    std::string CurrentHost() const;  // "host:port" of the server in use; empty without one

    static std::atomic<int> nServerId;               // number of the next unnamed server
    static std::atomic<int> nDefaultConnectTimeout;  // 10
    static std::atomic<int> nDefaultReadTimeout;     // 120
    static std::atomic<int> nDefaultWriteTimeout;    // 60

private:
    using Clock = std::chrono::steady_clock;

    TBrovanSrv() = default;
    friend class TBrovanQry;
    friend class TBrovanTransaction;
    bool scopedTransaction_ = false;  // a transaction object holds the open transaction
    // Reports 9090 for the operation while a transaction object holds one.
    bool scopedTransactionRefused(const char* operation);
    // Steps shared by New and Embedded once the first connection was tried: the error
    // check, the name, the registry and the default server.
    static void finishNew(const std::shared_ptr<TBrovanSrv>& s, const std::string& cNameHost);
    void forgetQuery(long long nQryId);

    // Whether the statement may go out now: replaces a connection found dead, refuses
    // (after reporting) what would run outside a lost transaction.
    bool readyToSend(std::string_view cSql);
    bool linkAlive();
    // The server answered: notes when, and whether the session holds a transaction.
    void noteExchange();
    // The connection died under a statement: a transaction open on it is lost.
    void noteLoss();
    void report(int nError, bool lInternal, const std::optional<std::string>& cExtra);
    // A second connection of the same settings, in no registry and never reconnected,
    // whose reports go where this server's go (backup.cpp).
    std::shared_ptr<TBrovanSrv> sibling();
    bool connected() const;

    // The rows of SHOW KEYS (Non_unique, Key_name, Column_name) of the tables that writes
    // named, by the name as written: asked once per connection. Dropped with the connection,
    // on a change of database, and before any statement that may change a table's keys.
    std::map<std::string, std::vector<std::vector<std::string>>> keyCache_;
    void forgetTableKeys() { keyCache_.clear(); }
    friend struct TableKeyCache;
    // A report of this server error number is held back (and heldBack_ set): the caller
    // tries once more and reports then.
    int holdBack_ = 0;
    bool heldBack_ = false;

    std::string cPassword_;  // kept for reconnecting; never reported or traced
    std::vector<std::pair<long long, std::weak_ptr<TBrovanQry>>> queries_;
    // A connection is being made: a loss met now is reported, not chased.
    bool connecting_ = false;
    Clock::time_point lastExchange_{};
    bool inTransaction_ = false;    // as of the server's last answer
    bool transactionLost_ = false;  // statements are refused until it is ended
    bool structureLost_ = false;    // the last TableStructure failed and said why
    std::string lastStatement_;     // the last statement sent, to keep its secrets out of errors
    // Why the last Connect gave no handle.
    NoHandleReason noHandle_;
    // On the embedded server: its arguments, to connect again.
    bool embedded_ = false;
    std::vector<std::string> embeddedArgs_;
    std::vector<std::string> embeddedGroups_;

    // Several servers and clusters (failover.cpp).
    enum class NodeState { Failed, Plain, Ready, NotReady };
    ConnectionHandle connectList(const std::string& cHosts, const std::string& cUser,
                                 const std::string& cPassword, int nPort, unsigned long nFlags,
                                 const std::string& cDBName, bool lNext);
    NodeState prepareSession(const ConnectionHandle& h);
    // Sends the statement; a deadlock outside a transaction is sent again (bounded), and one
    // that a node not ready refused goes to the next node, once per node, unless it belongs
    // to a transaction. lReported: the failure was reported already.
    int sendRetrying(const std::string& cSql, bool lRetry, bool& lReported);
    // The last call met a deadlock that the running batch will retry as a whole.
    bool deferredDeadlock();
    static void deadlockPause(int nAttempt);
    // One run of a MultiQuery batch: failed, with the statement that failed in current.
    void runBatch(const std::vector<std::string>& aSql, bool lTransaction, std::string& current,
                  bool& failed);
    // Rolled back as a whole before it could commit: a deadlock (on a cluster, a conflicting
    // write committed first on another node), a lock wait given up, a commit the cluster
    // refused (as while a node rejoins).
    static bool rolledBack(unsigned nError);
    // After a refusal (1047) that was reported: the next statement goes to the next node.
    void leaveRefusingNode();
    // The connection's wait for answers: short with a list, unless long statements run.
    void applyReadLimit();
    long long countRows() const;  // as the client library tells it of the last statement
    size_t hostAt_ = 0;           // the list entry in use
    size_t hostCount_ = 1;        // the entries of the list
    int interactiveRead_ = 0;     // the read limit with a list (0: nReadTimeout)
    int longStatements_ = 0;      // LongStatements alive
    long long matchedRows_ = -1;  // rows the last statement that ran touched
    std::string hostInUse_;       // its "host:port"
    bool failingOver_ = false;    // the next Connect starts after the entry in use
    // The last error reported, which a failed batch names in its own report.
    struct LastReport {
        int number = 0;
        bool internal = false;
        std::string text;
    } lastReport_;
    // Bound parameters (prepared.cpp): the prepared statements of the connection in use.
    std::shared_ptr<PreparedCache> prepared_;
    // The statement prepared, bound by bind and run, retried while nothing of it ran;
    // null after reporting why not.
    std::shared_ptr<Statement> runPrepared(const std::string& cSql,
                                           const std::function<int(Statement&)>& bind);
    std::shared_ptr<Statement> preparedFor(const std::string& cSql);
    bool deferDeadlock_ = false;     // a batch retries deadlocks itself
    bool deadlockDeferred_ = false;  // and one was met
};

}  // namespace brovan
