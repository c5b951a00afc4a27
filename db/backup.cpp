// Backup: tables written as a text file of statements that Restore replays.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <vector>

#include "core/date.h"
#include "db/atomic_file.h"
#include "db/binding/backup_rows.h"
#include "db/binding/mysql_binding.h"
#include "db/internal/sql_tokens.h"
#include "db/internal/text_util.h"
#include "db/query.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

namespace {

const char* const kLineEnd = "\r\n";

std::string defaultHeader() {
    return std::string("-- CLASS TBrovan, for Tarrow") + kLineEnd + std::string(33, '-') + kLineEnd;
}

std::string defaultFooter() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    return "-- Dump completed on " + Date::today().toText() + " " + clock + kLineEnd;
}

// A text literal for a statement of the dump's session (backslash escapes on there).
std::string textLiteral(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

bool hasControl(std::string_view name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// What the database holds under a name: its name as the server spells it, and whether it
// is a view, and its engine (one without transactions is read-locked for the backup).
struct TableInfo {
    std::string name;
    bool view = false;
    std::string engine;
};

// The first nFields fields of every row of a query on the dump's connection, without the
// padding of fixed-width texts (no name ends in a blank); false on a failure (reported).
bool column(TBrovanSrv& dump, const std::string& sql, std::vector<std::vector<std::string>>& rows,
            int nFields) {
    rows.clear();
    dump.lError = false;
    auto q = dump.Query(sql);
    for (; !dump.lError && !q->Eof(); q->Skip()) {
        std::vector<std::string> row;
        for (int i = 1; i <= nFields; ++i)
            row.push_back(std::string(text::trimTrailingSpaces(q->FieldGet(i).toText())));
        rows.push_back(std::move(row));
    }
    q->End();
    return !dump.lError;
}

// Read locks held on a connection of their own, lifted when the backup ends however it ends:
// closing the session lifts them (a statement to do so could fail and report a fault of a
// backup that has nothing left to read).
struct TableLocks {
    std::shared_ptr<TBrovanSrv> holder;
    void release() {
        if (!holder) return;
        if (holder->hMysql) holder->End();
        holder.reset();
    }
    TableLocks() = default;
    TableLocks(const TableLocks&) = delete;
    TableLocks& operator=(const TableLocks&) = delete;
    ~TableLocks() { release(); }
};

}  // namespace

std::shared_ptr<TBrovanSrv> TBrovanSrv::sibling() {
    std::shared_ptr<TBrovanSrv> s(new TBrovanSrv());
    s->cHost = cHost;
    s->cUser = cUser;
    s->cPassword_ = cPassword_;
    s->nPort = nPort;
    s->nFlags = nFlags;
    s->cDBName = cDBName;
    s->bDecrypt = bDecrypt;
    s->bOnError = bOnError;
    s->bDebug = bDebug;
    s->cNameHost = cNameHost + " (backup)";
    s->nConnectTimeout = nConnectTimeout;
    s->nReadTimeout = nReadTimeout;
    s->nWriteTimeout = nWriteTimeout;
    // On the embedded server the second connection goes to the same running server.
    s->embedded_ = embedded_;
    s->embeddedArgs_ = embeddedArgs_;
    s->embeddedGroups_ = embeddedGroups_;
    // Reconnecting would leave the snapshot: a lost connection ends the backup instead.
    s->lReConnect = false;
    s->hMysql = s->Connect();
    s->connecting_ = true;
    s->CheckError();
    s->connecting_ = false;
    if (s->lError)
        s->hMysql.reset();
    else
        s->noteExchange();
    return s;
}

long long TBrovanSrv::GetRowsFromTable(const std::string& cTable) {
    auto q = Query("SELECT COUNT(*) FROM " + quotedName(B_LOWERCASE(cTable)));
    long long n = q->RecCount() > 0 ? q->FieldGet(1).toInt() : 0;
    q->End();
    return n;
}

std::string TBrovanSrv::CreateInfo(const std::string& cTable) {
    auto q = Query("SHOW CREATE TABLE " + quotedName(B_LOWERCASE(cTable)));
    std::string text = q->RecCount() > 0 && q->FCount() >= 2 ? q->FieldGet(2).toText() : "";
    q->End();
    // One line: the server puts a line feed between the definitions (one inside a quoted
    // text comes escaped). The backquotes stay: names that need them (reserved words,
    // blanks) would not parse without.
    std::erase(text, '\n');
    return std::string(text::trimSpaces(text));
}

bool TBrovanSrv::Backup(const std::vector<std::string>& aTables, const std::string& cFile,
                        bool lDrop, bool lOverwrite, long long nStep,
                        std::optional<std::string> cHeader, const std::string& cFooter,
                        bool lCancel, BackupCallback callback) {
    if (callback) bOnBackUp = std::move(callback);
    BackupCallback progress = bOnBackUp;  // the field may change under a callback
    auto call = [&](int code, const std::string& text, int n, int no, long long rows) {
        return progress ? progress(code, text, n, no, rows) : false;
    };
    // Reported; true: no complete backup was written.
    auto fail = [&](int number, const std::string& extra) {
        nInternalError = number;
        CheckError(std::nullopt, extra);
        lError = true;
        return true;
    };
    if (cDBName.empty()) return fail(kBackupNoDatabaseError, {});
    std::error_code ec;
    if (cFile != "-" && std::filesystem::exists(cFile, ec) && !lOverwrite)
        return fail(kBackupFileError, cFile);
    if (aTables.empty()) return fail(kBackupNoTablesError, {});
    // A name is written on a line of its own: a line end in it would start a statement.
    for (const auto& t : aTables)
        if (hasControl(t))
            return fail(kNoTableError,
                        "a table name holding a control character (such as a line end) "
                        "cannot be written into a backup");
    if (nStep < 1) nStep = 500;

    // A regular file is replaced only when complete, so that a cancelled or failed backup
    // leaves no file that looks finished; anything else is written in place.
    AtomicFile out;
    if (!out.Open(cFile)) return fail(kBackupCreateError, out.Error());
    std::vector<char> ioBuffer(1 << 20);  // outlives the stream that writes through it
    std::setvbuf(out.Handle(), ioBuffer.data(), _IOFBF, ioBuffer.size());
    BackupFile file(out.Handle());

    // One connection that nothing else uses, reading every table from one snapshot.
    auto dump = sibling();
    TBrovanSrv::LongStatements longReads(*dump);  // a big table may take its time
    auto dumpFailed = [&] {
        lError = true;
        if (dump->hMysql) dump->End();
        return true;
    };
    if (!dump->hMysql) return dumpFailed();
    // Values are written with backslash escapes whatever the session's mode, so that a line
    // never breaks inside one; the server may stall on a slow reader longer than usual.
    const std::vector<std::string> setups = {
        "SET SESSION sql_mode = TRIM(BOTH ',' FROM REPLACE(CONCAT(',', @@SESSION.sql_mode, ','),"
        " ',NO_BACKSLASH_ESCAPES,', ','))",
        "SET SESSION net_write_timeout = GREATEST(@@SESSION.net_write_timeout, 600)"};
    for (const std::string& setup : setups)
        if (!dump->SqlQuery(setup)) return dumpFailed();
    if (!dump->SqlQuery("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ"))
        return dumpFailed();

    // The tables as the server names them (names differing only in case are told apart
    // where the server does), the tables before the views made over them.
    std::vector<std::vector<std::string>> rowsOf;
    if (!column(*dump,
                "SELECT TABLE_NAME, TABLE_TYPE, IFNULL(ENGINE, '') FROM information_schema.TABLES "
                "WHERE TABLE_SCHEMA = DATABASE()",
                rowsOf, 3))
        return dumpFailed();
    std::vector<TableInfo> order;
    for (const auto& listed : aTables) {
        TableInfo info{B_LOWERCASE(listed), false, "InnoDB"};
        const std::vector<std::string>* found = nullptr;
        for (const auto& r : rowsOf) {
            if (r[0] == text::trimTrailingSpaces(listed)) {
                found = &r;
                break;
            }
            if (!found && text::sameLocale(r[0], B_LOWERCASE(listed))) found = &r;
        }
        if (found) {
            info.name = (*found)[0];
            info.view = text::trimTrailingSpaces((*found)[1]) == "VIEW";
            info.engine = std::string(text::trimTrailingSpaces((*found)[2]));
        }
        order.push_back(std::move(info));
    }
    std::stable_partition(order.begin(), order.end(), [](const TableInfo& t) { return !t.view; });
    auto outsideSnapshot = [](const TableInfo& t) {
        return !t.view && !text::sameLocale(t.engine, "InnoDB");
    };
    std::vector<std::string> outside;
    std::string lockList;
    for (const auto& t : order)
        if (outsideSnapshot(t)) {
            outside.push_back(t.name + " (" + t.engine + ")");
            lockList += (lockList.empty() ? "" : ", ") + quotedName(t.name) + " READ";
        }
    // A snapshot holds the rows of transactional tables only. The others are read-locked
    // for the whole backup, before the snapshot starts, as the server's own dump does with
    // --lock-tables: writers wait, and what is read of them is what they held when the
    // snapshot began. The locks are held, and those tables' rows read, on a connection of
    // their own (a read on another one would queue behind a writer waiting for the locks).
    TableLocks locks;
    std::optional<TBrovanSrv::LongStatements> longLockedReads;
    if (!lockList.empty()) {
        locks.holder = sibling();
        if (!locks.holder->hMysql) return dumpFailed();
        longLockedReads.emplace(*locks.holder);
        for (const std::string& setup : setups)
            if (!locks.holder->SqlQuery(setup)) return dumpFailed();
        if (!locks.holder->SqlQuery("LOCK TABLES " + lockList)) return dumpFailed();
    }
    if (!dump->SqlQuery("START TRANSACTION WITH CONSISTENT SNAPSHOT")) return dumpFailed();

    const int nTables = static_cast<int>(aTables.size());
    call(kBackupStarting, {}, 0, 0, 0);
    file.write(cHeader ? *cHeader : defaultHeader());
    file.write(kLineEnd);
    for (const auto& t : aTables) file.write("** Table: " + t + kLineEnd);
    for (const auto& t : outside)
        file.write("-- Read-locked for the backup (engine without transactions): " + t + kLineEnd);
    if (lDrop) {
        file.write(std::string(kLineEnd) + kLineEnd + "** Create database **" + kLineEnd +
                   "CREATE DATABASE IF NOT EXISTS " + quotedName(cDBName));
    }

    std::string closing;  // the last table's closing text, written before the next opening
    std::string buffer;
    int number = 0;
    for (const TableInfo& info : order) {
        if (lCancel) break;
        ++number;
        const std::string& table = info.name;
        const std::string name = quotedName(table);
        call(kBackupTable, table, nTables, number, 0);
        if (info.view) {
            // A view: its definition (with --drop), no rows.
            std::string opening = closing + kLineEnd + kLineEnd + "** BEGIN " + table + kLineEnd;
            if (lDrop) {
                if (!column(*dump, "SHOW CREATE VIEW " + name, rowsOf, 2) || rowsOf.empty())
                    return dumpFailed();
                std::string create = rowsOf[0][1];
                std::erase(create, '\n');
                opening += "DROP VIEW IF EXISTS " + name + kLineEnd + create + kLineEnd;
            }
            file.write(opening);
            call(kBackupRows, table, nTables, number, 0);
            closing = std::string(kLineEnd) + "** END " + table + kLineEnd + kLineEnd + kLineEnd;
            continue;
        }
        std::string create;
        std::string triggers;
        TBrovanSrv& reader = outsideSnapshot(info) ? *locks.holder : *dump;
        if (lDrop) {
            if (!column(*dump, "SHOW CREATE TABLE " + name, rowsOf, 2) || rowsOf.empty())
                return dumpFailed();
            create = rowsOf[0][1];
            std::erase(create, '\n');
            // The table's triggers go with its new definition, after its rows (which they
            // must not touch again), each in the SQL mode it was made in.
            if (!column(*dump,
                        "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE "
                        "EVENT_OBJECT_SCHEMA = DATABASE() AND EVENT_OBJECT_TABLE = " +
                            textLiteral(table) +
                            " ORDER BY ACTION_TIMING, EVENT_MANIPULATION, "
                            "ACTION_ORDER",
                        rowsOf, 1))
                return dumpFailed();
            std::vector<std::string> names;
            for (const auto& r : rowsOf) names.push_back(r[0]);
            for (const auto& trigger : names) {
                if (!column(*dump, "SHOW CREATE TRIGGER " + quotedName(trigger), rowsOf, 3) ||
                    rowsOf.empty())
                    return dumpFailed();
                const std::string& sql = rowsOf[0][2];
                triggers += "** TRIGGER " + std::to_string(sql.size()) + " " +
                            std::string(text::trimTrailingSpaces(rowsOf[0][1])) + kLineEnd + sql +
                            kLineEnd;
            }
        }
        // Generated columns are made again by the server from their expressions; it
        // refuses values for them.
        if (!column(*dump,
                    "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                    "DATABASE() AND TABLE_NAME = " +
                        textLiteral(table) +
                        " AND IS_GENERATED = 'NEVER' ORDER BY ORDINAL_POSITION",
                    rowsOf, 1))
            return dumpFailed();
        std::string select = "SELECT ";
        for (size_t i = 0; i < rowsOf.size(); ++i)
            select += (i ? "," : "") + quotedName(rowsOf[i][0]);
        if (rowsOf.empty()) select += "*";
        select += " FROM " + name;

        RowStream stream(reader.hMysql, select);
        if (stream.failed()) {
            reader.CheckError(std::nullopt, select);
            return dumpFailed();
        }
        std::string head = "INSERT INTO " + name + " (";
        for (size_t i = 0; i < stream.columns().size(); ++i)
            head += (i ? "," : "") + quotedName(stream.columns()[i]);
        head += ") VALUES ";

        std::string opening = closing + kLineEnd + kLineEnd + "** BEGIN " + table + kLineEnd;
        if (lDrop) opening += "DROP TABLE IF EXISTS " + name + kLineEnd + create + kLineEnd;
        file.write(opening);
        // Only a table with rows has this before them. Whether it has any, the stream tells
        // (a count of them first would cost the server a pass over the whole table).
        file.hold(std::string(kLineEnd) + kLineEnd + "--" + kLineEnd +
                  "-- Dumping data for table " + table + kLineEnd + "--" + kLineEnd + kLineEnd +
                  kLineEnd + "LOCK TABLES " + name + " WRITE;" + kLineEnd);

        bool wroteRows = false;
        long long offset = 0;
        // A chunk at a time, until the stream has no rows left.
        while (!stream.ended()) {
            call(kBackupRows, table, nTables, number, offset);
            lCancel = MYBACKUP(stream, file, head, nStep, progress, table, nTables, number, offset,
                               buffer);
            if (stream.failed()) {
                reader.CheckError(std::nullopt, select);
                return dumpFailed();
            }
            if (lCancel || file.failed()) break;
            wroteRows = wroteRows || !buffer.empty();
            offset += nStep;
        }
        file.drop();
        if (file.failed()) break;
        call(kBackupRows, table, nTables, number, lCancel ? offset : stream.count());
        closing = std::string(wroteRows ? "" : kLineEnd) + "UNLOCK TABLES" + kLineEnd + triggers +
                  kLineEnd + "** END " + table + kLineEnd + kLineEnd + kLineEnd;
    }
    // Everything is read. Closing the sessions ends the read-only snapshot and lifts the
    // locks: no statement is left whose lost answer could make a good backup look failed.
    dump->End();
    longLockedReads.reset();  // it puts back the lock holder's limit: before the holder goes
    locks.release();

    if (!file.failed() && lCancel) {
        call(kBackupCancelled, {}, 0, 0, 0);
        return true;  // the temporary file goes with `out`
    }
    file.write(closing);
    file.write(kLineEnd);
    file.write(cFooter.empty() ? defaultFooter() : cFooter);
    if (file.failed()) {
        errno = file.error();
        return fail(kBackupCreateError, cFile + ": cannot write: " + std::strerror(file.error()));
    }
    if (!out.Commit()) return fail(kBackupCreateError, out.Error());
    call(kBackupWritten, cFile, 0, 0, 0);
    return false;
}

}  // namespace brovan
