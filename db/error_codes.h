#pragma once

namespace brovan {

// The error numbers the library reports, by name. The values are those reported (an
// error callback's nError, ErrorRecord::subcode): compare either with these names.
// The library's own numbers (internal, subsystem TBROVAN) run from 9000; the others are
// the server's (below 2000) and the client library's (2000 and up), subsystem MYSQL.
//
// ---- the library's own numbers (internal)
constexpr int kEmptyDatabaseNameError = 9000;    // SelectDB without a database name
constexpr int kStructureSizeError = 9001;        // a field definition of fewer than 6 entries
constexpr int kNotNullValueError = 9002;         // a field definition's not-null is no logical
constexpr int kPrimaryKeyError = 9003;           // the primary key names no field of the table
constexpr int kUniqueKeyError = 9004;            // the unique key names no field of the table
constexpr int kAutoIncrementError = 9005;        // the auto-increment names no field
constexpr int kEmptyStatementError = 9006;       // an empty statement (or script file name)
constexpr int kEmptyValuesError = 9007;          // a write with nothing to write
constexpr int kEmptyTableError = 9008;           // a write or import without a table name
constexpr int kColumnsValuesError = 9009;        // columns and values that do not pair
constexpr int kInvalidFieldError = 9010;         // (kept for its message; not reported)
constexpr int kFieldNumberError = 9011;          // a column position outside the result
constexpr int kFieldNameError = 9012;            // a value assigned to a name that is no column
constexpr int kFieldGetError = 9013;             // a name read that is no column
constexpr int kResultHandleError = 9014;         // a query without a result to read
constexpr int kMultiTableLoadError = 9015;       // a blank row of a result of several tables
constexpr int kMultiTableSaveError = 9016;       // Save of a result of several tables
constexpr int kBackupNoDatabaseError = 9018;     // Backup without a database in use
constexpr int kMissingQueryError = 9019;         // GetRowsFromQry without a query
constexpr int kBackupFileError = 9020;           // a backup file that exists, or is no backup
constexpr int kBackupNoTablesError = 9021;       // Backup of no tables
constexpr int kMultiTableDeleteError = 9022;     // Delete of a result of several tables
constexpr int kMultiQueryArrayError = 9024;      // MultiQuery of no statements
constexpr int kMultiQueryError = 9025;           // a MultiQuery batch failed (after its cause)
constexpr int kFieldTypeError = 9026;            // FieldPut of a value of another kind
constexpr int kExportNameError = 9027;           // an export without file name, or a bad column
constexpr int kExcelMissingError = 9028;         // (kept for its message; not reported)
constexpr int kSpreadsheetError = 9029;          // a spreadsheet export failed
constexpr int kHtmlExtensionError = 9030;        // a web page export not named .htm or .html
constexpr int kWordMissingError = 9031;          // (kept for its message; not reported)
constexpr int kDocumentError = 9032;             // a document export failed
constexpr int kExportNoTableError = 9033;        // an SQL export of a query not of one table
constexpr int kExportFileError = 9034;           // an export file that cannot be written
constexpr int kNoServerError = 9035;             // a query without a server to run on
constexpr int kServerNameError = 9036;           // no server registered under that name
constexpr int kBackupCreateError = 9037;         // the backup file cannot be written
constexpr int kBackupOpenError = 9038;           // (kept for its message; not reported)
constexpr int kNoConnectionError = 9039;         // the server object holds no connection
constexpr int kNoTableError = 9040;              // the table named does not exist
constexpr int kEmptyAliasError = 9041;           // an import without a DBF alias
constexpr int kDbfFieldsError = 9042;            // DBF fields that are not columns of the table
constexpr int kCallArgumentsError = 9045;        // Call or ReturnCall without a procedure
constexpr int kTransactionLostError = 9046;      // the transaction died: refused until ended
constexpr int kFileReadError = 9047;             // a script or DBF file that cannot be read
constexpr int kDbfDamagedError = 9048;           // a damaged DBF file
constexpr int kDbfAliasError = 9049;             // no DBF table open under that alias
constexpr int kNoEmbeddedError = 9050;           // this library has no embedded server
constexpr int kEmbeddedUnavailableError = 9051;  // the embedded server cannot be used
// Save or Delete found the row changed or deleted by another user since it was read:
// nothing was written, the buffer keeps the edits (reload with LoadQuery, or retry).
constexpr int kRowChangedError = 9060;
// The result does not hold a key that names one row (a part of a composite key, a unique
// key holding NULL): nothing is sent.
constexpr int kNoRowKeyError = 9061;
constexpr int kRowsMatchedError = 9062;       // the write matched more than one row
constexpr int kClauseRefusedError = 9064;     // a statement that cannot take a new clause
constexpr int kClauseReachError = 9065;       // a clause reaching into the rest
constexpr int kSelfCommittingError = 9066;    // a statement that commits itself in a batch
constexpr int kUnbindableValueError = 9080;   // a value no placeholder can take
constexpr int kPlaceholderCountError = 9081;  // not one value per placeholder
constexpr int kArrayBindingError = 9082;      // rows that cannot be bound as arrays
// A transaction is open on the connection already (a transaction object, BeginTransaction
// or a batch of MultiQuery): the new one is refused and nothing is sent.
constexpr int kTransactionOpenError = 9090;
// Commit or RollBack of a transaction object that holds no transaction: refused, or ended.
constexpr int kTransactionEndedError = 9091;
// The transaction of the object was ended by other means (a COMMIT, ROLLBACK or BEGIN
// statement, CommitTransaction, RollBack): what followed ran outside it, so its Commit fails.
constexpr int kTransactionEndedElsewhere = 9092;
constexpr int kNullReadError = 9093;  // NULL read as a value of a type that has no NULL
constexpr int kValueFitError = 9094;  // the value is not one of the type read

// ---- the server's numbers met by the library and its callers
constexpr int kAccessDeniedError = 1045;     // wrong account or password
constexpr int kNodeNotReadyError = 1047;     // a cluster node not ready: the statement never ran
constexpr int kUnknownColumnError = 1054;    // no such column
constexpr int kDuplicateKeyError = 1062;     // the row's key is taken
constexpr int kUnknownTableError = 1146;     // no such table
constexpr int kCommitRefusedError = 1180;    // the commit failed: rolled back
constexpr int kLockWaitTimeoutError = 1205;  // another's lock held too long
constexpr int kDeadlockError = 1213;         // rolled back to break a deadlock
constexpr int kUnknownPreparedError = 1243;  // the prepared statement is gone from the server
constexpr int kReprepareError = 1615;        // the prepared statement's tables changed
constexpr int kSignalError = 1644;           // raised by SIGNAL (a trigger's or procedure's)

// ---- the client library's numbers
constexpr int kServerGoneError = 2006;    // the connection was found gone sending the statement
constexpr int kClientMemoryError = 2008;  // the client library ran out of memory
constexpr int kServerLostError = 2013;    // the connection went away during the statement
constexpr int kOutOfSyncError = 2014;     // a statement sent while a result was unread

// ---- subsystem BASE: misuse of the calls themselves
constexpr int kMessageReadError = 1004;    // a member read by a name that is none
constexpr int kMessageAssignError = 1005;  // a member assigned by a name that is none
constexpr int kArgumentError = 2020;       // a call on a null handle

// What an error means for the caller.
enum class ErrorCategory {
    kNone,            // 0: no error
    kUsage,           // the call was wrong (arguments, state): nothing was sent
    kNoConnection,    // no connection to send on (none made, no embedded server)
    kConnectionLost,  // an open transaction died with its connection (9046): statements
                      // are refused until the caller ends it
    kFateUnknown,     // the connection died under the statement (2006, 2013): it may or
                      // may not have run, and is not sent again
    kDeadlock,        // rolled back over a conflict (1213 deadlock, 1205 lock wait, 1180 a
                      // commit the cluster refused): retrying may succeed
    kRowConflict,     // the row is not as it was read (9060, 9062): nothing was written
    kServerRefusal,   // the server refused the statement (its numbers below 2000)
    kFile,            // a file could not be read or written (backup, export, script, DBF)
    kBatchFailed,     // a MultiQuery batch failed (9025): the report before it says why
    kOther,           // another number of the client library
};

// The category of a number as an error callback receives it (lInternal: the library's).
constexpr ErrorCategory errorCategory(int nError, bool lInternal) {
    if (nError == 0) return ErrorCategory::kNone;
    if (lInternal) {
        switch (nError) {
            case kNoConnectionError:
            case kNoEmbeddedError:
            case kEmbeddedUnavailableError:
                return ErrorCategory::kNoConnection;
            case kTransactionLostError:
                return ErrorCategory::kConnectionLost;
            case kRowChangedError:
            case kRowsMatchedError:
                return ErrorCategory::kRowConflict;
            case kBackupFileError:
            case kBackupCreateError:
            case kBackupOpenError:
            case kSpreadsheetError:
            case kDocumentError:
            case kExportFileError:
            case kFileReadError:
            case kDbfDamagedError:
                return ErrorCategory::kFile;
            case kMultiQueryError:
                return ErrorCategory::kBatchFailed;
            case kNoTableError:
                return ErrorCategory::kServerRefusal;
            default:
                return ErrorCategory::kUsage;
        }
    }
    switch (nError) {
        case kServerGoneError:
        case kServerLostError:
            return ErrorCategory::kFateUnknown;
        case kDeadlockError:
        case kLockWaitTimeoutError:
        case kCommitRefusedError:
            return ErrorCategory::kDeadlock;
        case kOutOfSyncError:
            return ErrorCategory::kUsage;
        default:
            if (nError < 2000) return ErrorCategory::kServerRefusal;
            // 2001..2005, 2012: no socket, no host, no handshake.
            if (nError <= 2005 || nError == 2012) return ErrorCategory::kNoConnection;
            return ErrorCategory::kOther;
    }
}

}  // namespace brovan
