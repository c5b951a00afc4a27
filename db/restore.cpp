// Restore: a backup file replayed statement by statement.
#include <mysql.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

#include "db/binding/mysql_binding.h"
#include "db/internal/restore_batch.h"
#include "db/internal/restore_load.h"
#include "db/internal/restore_reader.h"
#include "db/internal/restore_swap.h"
#include "db/internal/sql_tokens.h"
#include "db/query.h"
#include "db/server.h"

namespace brovan {

namespace {

// The whole file ("-": the standard input); nothing when it cannot be read.
std::optional<std::string> readWhole(const std::string& path) {
    std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::string text;
    std::vector<char> block(1 << 20);
    size_t n;
    while ((n = std::fread(block.data(), 1, block.size(), f)) > 0) text.append(block.data(), n);
    bool failed = std::ferror(f) != 0;
    if (f != stdin) std::fclose(f);
    if (failed) return std::nullopt;
    return text;
}

// A statement whose failure is no error of the restore (nothing is reported).
bool quietly(const ConnectionHandle& h, const std::string& sql) {
    if (!h) return false;
    MYSQL* m = h->get();
    if (mysql_real_query(m, sql.data(), sql.size()) != 0) return false;
    if (MYSQL_RES* r = mysql_store_result(m)) mysql_free_result(r);
    return true;
}

// Only the letters of SQL mode names: the mode is pasted into a statement.
bool plainMode(std::string_view mode) {
    return std::all_of(mode.begin(), mode.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ',';
    });
}

// A bulk load's lines are sent in files of about this size: the server's work per statement
// is small beside that of its rows, and the lines are a copy of the file's text.
constexpr size_t kLoadBytes = 8 << 20;

constexpr std::string_view kCheckTable = "`#brovan_restore_check`";

// The column names of an INSERT INTO t (`a`,`b`) VALUES ... line, as Backup writes them.
std::vector<std::string> insertColumns(std::string_view sql, size_t from) {
    std::vector<std::string> names;
    std::string name;
    bool quoted = false;
    for (size_t i = from; i < sql.size(); ++i) {
        char c = sql[i];
        if (quoted) {
            if (c == '`' && i + 1 < sql.size() && sql[i + 1] == '`') {
                name += '`';
                ++i;
            } else if (c == '`') {
                quoted = false;
                names.push_back(std::move(name));
                name.clear();
            } else {
                name += c;
            }
        } else if (c == '`') {
            quoted = true;
        } else if (c == ')') {
            break;
        }
    }
    return names;
}

// Before a table is dropped and made again, its definition and its first rows are tried on
// a temporary copy: a backup whose rows cannot go back (a value for a generated column, a
// value out of range) fails while the old tables are still in place. A temporary table
// takes values for generated columns that a table refuses, so those are looked for by
// name. A definition a temporary table cannot take is not checked.
bool checkReplacements(TBrovanSrv& srv, const BackupScript& script) {
    using K = BackupStatement::Kind;
    const std::string check(kCheckTable);
    const std::string dropCheck = "DROP TEMPORARY TABLE IF EXISTS " + check;
    for (size_t i = 0; i < script.statements.size(); ++i) {
        const BackupStatement& create = script.statements[i];
        if (create.kind != K::CreateTable) continue;
        const std::string quoted = quotedName(create.table);
        const BackupStatement* insert = nullptr;
        for (size_t j = i + 1; j < script.statements.size() && !insert; ++j) {
            const BackupStatement& s = script.statements[j];
            if (s.table != create.table || s.kind == K::CreateTable) break;
            if (s.kind == K::Insert) insert = &s;
        }
        quietly(srv.hMysql, dropCheck);
        std::string copy = "CREATE TEMPORARY TABLE " + check +
                           std::string(create.sql.substr(("CREATE TABLE " + quoted).size()));
        if (!quietly(srv.hMysql, copy)) continue;
        std::string generated;
        if (insert) {
            auto q = srv.Query("SHOW COLUMNS FROM " + check);
            std::vector<std::string> names;
            for (; !q->Eof(); q->Skip()) {
                std::string extra = q->FieldGet(6).toText();
                std::string name = q->FieldGet(1).toText();
                name.erase(name.find_last_not_of(' ') + 1);
                if (extra.find("GENERATED") != std::string::npos) names.push_back(name);
            }
            q->End();
            const size_t head = ("INSERT INTO " + quoted + " (").size();
            for (const std::string& c : insertColumns(insert->sql, head))
                if (std::find(names.begin(), names.end(), c) != names.end()) generated = c;
        }
        // Sent past the statement callbacks: it is no statement of the file.
        std::string why;
        if (!generated.empty()) {
            why = "the backup gives values for the generated column " + generated + " of " +
                  create.table + ", which the server refuses";
        } else if (insert && !quietly(srv.hMysql, "INSERT INTO " + check +
                                                      std::string(insert->sql.substr(
                                                          ("INSERT INTO " + quoted).size())))) {
            MYSQL* m = srv.hMysql->get();
            why = "the rows of " + create.table + " cannot go back in (" +
                  std::to_string(mysql_errno(m)) + ": " + mysql_error(m) + ")";
        }
        quietly(srv.hMysql, dropCheck);
        if (!why.empty()) {
            srv.nInternalError = kBackupFileError;
            srv.CheckError(std::nullopt, "line " + std::to_string(insert->line) + ": " + why +
                                             "; nothing was replaced");
            srv.lError = true;
            return false;
        }
    }
    return true;
}

// The hex of a name, for a literal that no byte of it can change.
std::string hexLiteral(std::string_view name) {
    std::string out = "X'";
    for (unsigned char c : name) {
        out += "0123456789ABCDEF"[c >> 4];
        out += "0123456789ABCDEF"[c & 15];
    }
    return out + "'";
}

// Sixteen hex digits no other restore draws.
std::string uniquePart() {
    std::random_device device;
    unsigned long long n = (static_cast<unsigned long long>(device()) << 32) ^ device();
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, n >>= 4) out[i] = "0123456789abcdef"[n & 15];
    return out;
}

}  // namespace

bool TBrovanSrv::Restore(const std::string& cFile, bool lCancel, RestoreCallback callback,
                         const std::string& cDatabase) {
    if (callback) bOnRestore = std::move(callback);
    forgetTableKeys();  // its statements go past SqlQuery
    RestoreCallback progress = bOnRestore;
    LongStatements longRun(*this);  // a big table's rows go in one statement
    auto call = [&](int code, const std::string& table, long long n, long long no) {
        return progress ? progress(code, table, n, no) : false;
    };
    auto refuse = [&](const std::string& why) {
        nInternalError = kBackupFileError;
        CheckError(std::nullopt, why);
        lError = true;
        return false;
    };
    std::optional<std::string> text = cFile.empty() ? std::nullopt : readWhole(cFile);
    if (!text) return refuse(cFile.empty() ? "no file named" : cFile + ": cannot be read");
    // Read and checked whole before anything is sent: a damaged file changes nothing.
    const BackupScript script = ReadBackup(*text);
    if (!script.error.empty()) return refuse(cFile + ": " + script.error);
    call(kRestoreStarting, {}, 0, 0);

    // A table's chunks go to the server as statements of up to this many bytes, as a dump's
    // long INSERTs do: fewer, longer statements cost the server less.
    long long batchBytes = 1 << 20;
    // The rows of a locked table go in by the server's bulk load where it takes one from
    // this client: the file is made from the INSERTs in memory (see restoreLoad).
    std::string loadCharset;
    // The session is left as it was found: its database, its SQL mode, its key checks.
    struct SessionBack {
        TBrovanSrv& srv;
        std::string database, mode;
        std::string keyChecks;
        ~SessionBack() {
            if (!srv.hMysql) return;
            // Putting the session back runs statements, which clear lError: a failed
            // restore must still read as failed.
            const bool failed = srv.lError;
            if (!keyChecks.empty()) srv.SqlQuery("SET SESSION foreign_key_checks = " + keyChecks);
            if (!mode.empty()) srv.SqlQuery("SET SESSION sql_mode = '" + mode + "'");
            if (!database.empty() && srv.cDBName != database) srv.SelectDB(database);
            if (failed) srv.lError = true;
        }
    } back{*this, cDBName, {}, {}};
    {
        auto q = Query(
            "SELECT @@SESSION.sql_mode, @@SESSION.foreign_key_checks, @@max_allowed_packet, "
            "@@local_infile, @@SESSION.character_set_client");
        bool read = q->RecCount() > 0;
        std::string mode = read ? q->FieldGet(1).toText() : std::string();
        std::string checks = read ? q->FieldGet(2).toText() : std::string();
        if (read) batchBytes = std::min<long long>(batchBytes, q->FieldGet(3).toInt() / 2);
        if (read && q->FieldGet(4).toInt() == 1) loadCharset = q->FieldGet(5).toText();
        q->End();
        if (!read) {
            lError = true;
            return false;
        }
        // The file's texts carry backslash escapes: a session that would read them
        // literally leaves that mode while it restores.
        if (mode.find("NO_BACKSLASH_ESCAPES") != std::string::npos) {
            back.mode = mode.substr(0, mode.find_last_not_of(' ') + 1);
            if (!SqlQuery("SET SESSION sql_mode = TRIM(BOTH ',' FROM REPLACE(CONCAT(',', "
                          "@@SESSION.sql_mode, ','), ',NO_BACKSLASH_ESCAPES,', ','))"))
                return false;
        }
        // Tables come in the order of the list, a child before its parent maybe.
        checks = checks.substr(0, checks.find_last_not_of(' ') + 1);
        if (checks != "0") {
            back.keyChecks = checks.empty() ? "1" : checks;
            if (!SqlQuery("SET SESSION foreign_key_checks = 0")) return false;
        }
    }
    // The database the tables go into is chosen before the check, which runs there: the
    // one named for the restore, else the file's (made when missing, as the file says).
    using K = BackupStatement::Kind;
    size_t first = 0;
    if (!cDatabase.empty()) {
        if (!SelectDB(cDatabase)) return false;
    } else if (!script.statements.empty() && script.statements.front().kind == K::CreateDatabase) {
        const BackupStatement& st = script.statements.front();
        if (!SqlQuery(std::string(st.sql)) || !SelectDB(st.database)) return false;
        first = 1;
    }
    if (!checkReplacements(*this, script)) return false;

    // One chunk committed on its own. A conflicting write committed first on another node
    // rolls it back as a deadlock, with nothing else lost: it is sent again, a bounded
    // number of times.
    auto insertChunk = [&](const std::string& sql) {
        for (int attempt = 0;; ++attempt) {
            deferDeadlock_ = attempt < nDeadlockRetries;
            deadlockDeferred_ = false;
            bool ok = BeginTransaction() && SqlQuery(sql) && CommitTransaction();
            deferDeadlock_ = false;
            if (ok) return true;
            if (hMysql) RollBack();  // also ends a transaction counted as lost
            if (!deadlockDeferred_) return false;
            deadlockPause(attempt);
        }
    };
    bool locked = false;
    bool failed = false;
    // The character set's name is pasted into the statement: letters, digits and _ only.
    const bool plainCharset = std::all_of(loadCharset.begin(), loadCharset.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
    if (embedded_ || !hMysql || hMysql->inProcess() || !plainCharset) loadCharset.clear();
    // Rows of the locked table not sent yet, under one head: an INSERT, or the lines of a
    // bulk load (pendingLoad) of pendingRows rows, from the INSERTs pendingFrom to before
    // pendingTo.
    std::string pending, pendingHead;
    bool pendingLoad = false;
    long long pendingRows = 0;
    size_t pendingFrom = 0, pendingTo = 0;
    std::string loadSql;
    bool bulkTable = false;  // the locked table's rows go in by bulk loads
    // The table the file makes again, built under a staging name until its rows are in (see
    // db/restore_swap.h), and whether there is an old one to swap out.
    std::optional<StagedTable> staged;
    bool oldExists = false;
    const std::string unique = uniquePart();
    // The INSERTs from..to joined as they would be without the bulk load.
    auto sendInserts = [&](size_t from, size_t to) {
        std::string sql, head;
        for (size_t j = from; j < to; ++j) {
            auto parts = splitInsert(script.statements[j].sql);
            if (!sql.empty() && parts->head == head &&
                static_cast<long long>(sql.size() + 1 + parts->rows.size()) <= batchBytes) {
                sql += ',';
                sql += parts->rows;
                continue;
            }
            if (!sql.empty() && !SqlQuery(sql)) return false;
            sql = staged ? staged->retarget(script.statements[j].sql)
                         : std::string(script.statements[j].sql);
            head.assign(parts->head);
        }
        return sql.empty() || SqlQuery(sql);
    };
    // One bulk load of the lines made from the INSERTs from..to. The server takes the rows
    // of a client's file past their errors (it cannot stop the sending halfway) and only
    // warns: rows it left out or changed are taken back to the savepoint and sent as the
    // INSERTs they were, which meet the error (or the warnings) the file's statements would.
    auto loadRows = [&](std::string_view lines, long long rows, size_t from, size_t to) {
        if (!SqlQuery("SAVEPOINT brovan_rows")) return false;
        Debug(loadSql, "SQLQUERY", __LINE__);
        const LoadResult r = loadFromMemory(*hMysql, loadSql, lines);
        if (bOnAfterQuery) bOnAfterQuery(*this, loadSql);
        if (r.sent && !r.refused && r.warnings == 0 &&
            r.rows == static_cast<unsigned long long>(rows)) {
            noteExchange();
            return true;
        }
        if (r.refused) {
            nInternalError = kBackupFileError;
            CheckError(std::nullopt, "line " + std::to_string(script.statements[from].line) +
                                         ": the server asked for a file the restore does not "
                                         "offer");
            lError = true;
            return false;
        }
        if (!r.sent) {
            CheckError();  // the server's error, or the connection's
            lError = true;
            return false;
        }
        return SqlQuery("ROLLBACK TO SAVEPOINT brovan_rows") && sendInserts(from, to);
    };
    auto sendPending = [&] {
        if (pending.empty()) return true;
        bool ok = pendingLoad ? loadRows(pending, pendingRows, pendingFrom, pendingTo)
                              : SqlQuery(pending);
        pending.clear();
        pendingLoad = false;
        pendingRows = 0;
        return ok;
    };
    // Whether a table keeps its rows in InnoDB: only there does a savepoint take rows back.
    auto transactional = [&](const std::string& table) {
        std::string sql =
            "SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
            "TABLE_NAME = " +
            hexLiteral(table);
        MYSQL* m = hMysql ? hMysql->get() : nullptr;
        if (!m || mysql_real_query(m, sql.data(), sql.size()) != 0) return false;
        MYSQL_RES* r = mysql_store_result(m);
        if (!r) return false;
        MYSQL_ROW row = mysql_fetch_row(r);
        bool inno = row && row[0] && std::string_view(row[0]) == "InnoDB";
        mysql_free_result(r);
        return inno;
    };
    // Whether a table the file replaces goes where it stands instead of by a swap: a view
    // of its name, foreign keys in its definition or in other tables naming it. Nothing
    // when the server could not be asked (reported).
    auto inPlace = [&](const BackupStatement& create) -> std::optional<bool> {
        if (namesForeignKeys(create.sql)) return true;
        const std::string name = hexLiteral(create.table);
        lError = false;
        auto q = Query(
            "SELECT IFNULL((SELECT TABLE_TYPE FROM information_schema.TABLES WHERE "
            "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = " +
            name +
            "), ''), EXISTS(SELECT 1 FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE "
            "UNIQUE_CONSTRAINT_SCHEMA = DATABASE() AND REFERENCED_TABLE_NAME = " +
            name + ")");
        const bool read = !lError && q->RecCount() > 0;
        std::string type = read ? q->FieldGet(1).toText() : std::string();
        const bool referenced = read && q->FieldGet(2).toInt() != 0;
        q->End();
        if (!read) {
            lError = true;
            return std::nullopt;
        }
        type.erase(type.find_last_not_of(' ') + 1);
        oldExists = !type.empty();
        return type == "VIEW" || referenced;
    };
    // Old tables that restores cut short after their swaps left, once (see StagedTable).
    bool swept = false;
    auto dropLeftovers = [&] {
        if (swept) return true;
        swept = true;
        lError = false;
        std::vector<std::string> left;
        auto q = Query(StagedTable::leftoverQuery());
        for (; !lError && !q->Eof(); q->Skip()) {
            std::string name = q->FieldGet(1).toText();
            name.erase(name.find_last_not_of(' ') + 1);
            if (StagedTable::isLeftover(name)) left.push_back(std::move(name));
        }
        q->End();
        if (lError) return false;
        for (const std::string& name : left)
            if (!SqlQuery("DROP TABLE IF EXISTS " + quotedName(name))) return false;
        return true;
    };
    // The staged table in its place, the old one gone.
    auto finishSwap = [&] {
        if (!staged) return true;
        bool ok =
            SqlQuery(staged->swapStatement(oldExists)) && SqlQuery(staged->dropOldStatement());
        staged.reset();
        return ok;
    };
    for (size_t i = first; i < script.statements.size(); ++i) {
        const BackupStatement& st = script.statements[i];
        if (lCancel) break;
        if (call(kRestoreStatement, st.table, script.lines, st.line)) {
            lCancel = true;
            break;
        }
        if (st.kind != K::Insert && !sendPending()) {
            failed = true;
            break;
        }
        // The staged table's rows are in when anything but them follows (its triggers
        // among them: their names belong to the database, the old table's hold them).
        if (staged && !locked && st.kind != K::Lock && st.kind != K::Insert &&
            st.kind != K::Unlock && !finishSwap()) {
            failed = true;
            break;
        }
        if (st.kind == K::Insert && locked && !lCluster) {
            auto parts = splitInsert(st.sql);
            if (parts && bulkTable) {
                // Its rows joined to the lines before them when they have the same head.
                if (!pending.empty() &&
                    (!pendingLoad || parts->head != pendingHead || pending.size() >= kLoadBytes) &&
                    !sendPending()) {
                    failed = true;
                    break;
                }
                if (appendLoadRows(parts->rows, parts->columns, pending, pendingRows)) {
                    if (!pendingLoad) {
                        pendingLoad = true;
                        pendingHead.assign(parts->head);
                        pendingFrom = i;
                        InsertParts into = *parts;
                        // "`t` (`a`,`b`)": the staged table takes the name's place.
                        const std::string target =
                            staged
                                ? staged->stagingQuoted() +
                                      std::string(parts->target.substr(quotedName(st.table).size()))
                                : std::string();
                        if (staged) into.target = target;
                        loadSql = loadStatement(into, kRestoreRowsFile, loadCharset);
                    }
                    pendingTo = i + 1;
                    continue;
                }
                // A value Backup does not write: these rows go as the INSERT they are.
                if (!sendPending()) {
                    failed = true;
                    break;
                }
            }
            // Joined to the rows before it when it has the same head and they stay short.
            if (parts && !pending.empty() && !pendingLoad && parts->head == pendingHead &&
                static_cast<long long>(pending.size() + 1 + parts->rows.size()) <= batchBytes) {
                pending += ',';
                pending += parts->rows;
                continue;
            }
            if (!sendPending()) {
                failed = true;
                break;
            }
            if (parts) {
                pending = staged ? staged->retarget(st.sql) : std::string(st.sql);
                pendingHead.assign(parts->head);
                continue;
            }
        }
        const bool staging = staged && (st.kind == K::Insert || st.kind == K::Lock);
        const std::string sql = staging ? staged->retarget(st.sql) : std::string(st.sql);
        // A DROP the file follows with its table's or view's new definition goes with it.
        const bool replaced = st.kind == K::DropTable && i + 1 < script.statements.size() &&
                              script.statements[i + 1].table == st.table &&
                              (script.statements[i + 1].kind == K::CreateTable ||
                               script.statements[i + 1].kind == K::View);
        const bool afterDrop = i > first && script.statements[i - 1].kind == K::DropTable &&
                               script.statements[i - 1].table == st.table;
        switch (st.kind) {
            case K::DropTable:
                if (!replaced) failed = !SqlQuery(sql);
                break;
            case K::View:
                failed = !SqlQuery(afterDrop ? createOrReplace(sql) : sql);
                break;
            case K::CreateTable: {
                if (!afterDrop) {
                    failed = !SqlQuery(sql);
                    break;
                }
                const std::optional<bool> here = inPlace(st);
                if (!here) {
                    failed = true;
                } else if (*here) {
                    failed = !SqlQuery(createOrReplace(sql));
                } else {
                    failed = !dropLeftovers();
                    staged.emplace(st.table, unique);
                    failed = failed || !SqlQuery(staged->clearStatement()) ||
                             !SqlQuery(staged->retarget(sql));
                }
                break;
            }
            case K::CreateDatabase:
                // A database named for the restore takes the place of the file's.
                if (cDatabase.empty()) failed = !SqlQuery(sql) || !SelectDB(st.database);
                break;
            case K::Trigger:
                if (!st.sqlMode.empty() && plainMode(st.sqlMode)) {
                    failed = !SqlQuery("SET @brovan_mode = @@SESSION.sql_mode") ||
                             !SqlQuery("SET SESSION sql_mode = '" + st.sqlMode + "'");
                    failed = failed || !SqlQuery(sql);
                    if (!SqlQuery("SET SESSION sql_mode = @brovan_mode")) failed = true;
                } else {
                    failed = !SqlQuery(sql);
                }
                break;
            case K::Lock:
            case K::Unlock:
            case K::Insert:
                if (lCluster) {
                    // A table lock holds on one node only, and a write that another node
                    // replicates to a locked table stalls both nodes for good: on a cluster
                    // the file's locks are passed over and each chunk is a transaction of
                    // its own. The cluster replicates only InnoDB rows, those of other
                    // engines stay on this node.
                    if (st.kind == K::Insert) failed = !insertChunk(sql);
                    break;
                }
                // The rows of a locked table go in as one transaction: one commit for the
                // table instead of one per chunk, and none of them when a chunk fails.
                if (st.kind == K::Unlock && locked) {
                    failed = !SqlQuery("COMMIT") || !SqlQuery("SET autocommit = 1");
                    locked = failed;
                    if (failed) break;
                }
                if (st.kind == K::Lock)
                    bulkTable = !loadCharset.empty() &&
                                transactional(staged ? staged->staging() : st.table);
                if (!SqlQuery(sql)) failed = true;
                if (st.kind == K::Lock && !failed) {
                    locked = true;
                    failed = !SqlQuery("SET autocommit = 0");
                }
                break;
            default:
                failed = !SqlQuery(sql);
        }
        if (!failed && st.kind == K::Unlock && !locked) failed = !finishSwap();
        if (failed) break;
    }
    if (!failed && !lCancel && !sendPending()) failed = true;
    if (locked) {
        // The session keeps neither the tables locked nor a transaction open: a table cut
        // short by a failure or a cancel is rolled back, one the file leaves locked at its
        // end is committed.
        if (failed || lCancel)
            RollBack();
        else
            failed = !CommitTransaction();
        SqlQuery("UNLOCK TABLES");
        SqlQuery("SET autocommit = 1");
    }
    if (!failed && !lCancel) {
        failed = !finishSwap();
    } else if (staged && hMysql) {
        // The old table stays as it was; the unfinished new one goes (a lost connection
        // leaves it behind, under its staging name).
        quietly(hMysql, staged->clearStatement());
    }
    if (failed) {
        lError = true;
        return false;
    }
    call(lCancel ? kRestoreCancelled : kRestoreDone, {}, 0, 0);
    return !lCancel;
}

}  // namespace brovan
