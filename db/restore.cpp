// Restore: a backup file replayed statement by statement.
#include <array>
#include <fstream>
#include <string_view>

#include "db/query.h"
#include "db/restore_reader.h"
#include "db/server.h"

namespace brovan {

namespace {

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

std::string unquoted(std::string name) {
    if (name.size() >= 2 && name.front() == '`' && name.back() == '`') {
        name = name.substr(1, name.size() - 2);
        std::string out;
        for (size_t i = 0; i < name.size(); ++i) {
            out += name[i];
            if (name[i] == '`' && i + 1 < name.size() && name[i + 1] == '`') ++i;
        }
        return out;
    }
    return name;
}

}  // namespace

bool TBrovanSrv::Restore(const std::string& cFile, bool lCancel, RestoreCallback callback) {
    if (callback) bOnRestore = std::move(callback);
    RestoreCallback progress = bOnRestore;
    auto call = [&](int code, const std::string& table, long long n, long long no) {
        return progress ? progress(code, table, n, no) : false;
    };
    RestoreLineReader reader(cFile);
    if (cFile.empty() || !reader.good()) {
        nInternalError = 9020;
        CheckError(std::nullopt, cFile);
        return false;
    }
    call(1, {}, 0, 0);
    // The file's texts carry backslash escapes: a session that would read them literally
    // leaves that mode while it restores.
    std::string savedMode;
    {
        auto q = Query("SELECT @@SESSION.sql_mode");
        std::string mode = q->RecCount() > 0 ? q->FieldGet(1).toText() : std::string();
        q->End();
        if (mode.find("NO_BACKSLASH_ESCAPES") != std::string::npos) {
            savedMode = mode.substr(0, mode.find_last_not_of(' ') + 1);
            SqlQuery(
                "SET SESSION sql_mode = TRIM(BOTH ',' FROM REPLACE(CONCAT(',', "
                "@@SESSION.sql_mode, ','), ',NO_BACKSLASH_ESCAPES,', ','))");
        }
    }
    struct ModeBack {
        TBrovanSrv& srv;
        const std::string& mode;
        ~ModeBack() {
            if (!mode.empty()) srv.SqlQuery("SET SESSION sql_mode = '" + mode + "'");
        }
    } modeBack{*this, savedMode};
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
    const long long total = countRestoreLines(cFile);
    static constexpr std::string_view kStatements[] = {"DROP TABLE", "CREATE TABLE", "LOCK TABLES",
                                                       "INSERT INTO", "UNLOCK TABLES"};
    std::string table;
    std::string line;
    long long number = 0;
    bool locked = false;
    bool failed = false;
    while (!lCancel && reader.next(line)) {
        ++number;
        if (call(3, table, total, number)) {
            lCancel = true;
            break;
        }
        if (startsWith(line, "CREATE DATABASE IF NOT EXISTS")) {
            if (!line.empty() && line.back() == ';') line.pop_back();
            if (!SqlQuery(line) || !SelectDB(unquoted(line.substr(line.rfind(' ') + 1)))) {
                failed = true;
                break;
            }
            continue;
        }
        if (startsWith(line, "** BEGIN ")) table = line.substr(9);
        if (!line.empty() && line.back() == ';') line.pop_back();
        // Each statement line is sent once, by what it begins with: words inside the
        // values of a row decide nothing.
        for (std::string_view word : kStatements) {
            if (!startsWith(line, word)) continue;
            if (lCluster) {
                // A table lock holds on one node only, and a write that another node
                // replicates to a locked table stalls both nodes for good: on a cluster the
                // file's locks are passed over and each chunk is a transaction of its own.
                // Tables are made as the file says; the cluster replicates only InnoDB rows,
                // those of other engines stay on this node.
                if (word == "INSERT INTO")
                    failed = !insertChunk(line);
                else if (word != "LOCK TABLES" && word != "UNLOCK TABLES")
                    failed = !SqlQuery(line);
                break;
            }
            // The rows of a locked table go in as one transaction: one commit for the
            // table instead of one per chunk, and none of them when a chunk fails.
            if (word == "UNLOCK TABLES" && locked) {
                failed = !SqlQuery("COMMIT") || !SqlQuery("SET autocommit = 1");
                locked = failed;
                if (failed) break;
            }
            if (!SqlQuery(line)) failed = true;
            if (word == "LOCK TABLES" && !failed) {
                locked = true;
                failed = !SqlQuery("SET autocommit = 0");
            }
            break;
        }
        if (failed) break;
    }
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
    if (failed) {
        lError = true;
        return false;
    }
    call(lCancel ? 0 : 4, {}, 0, 0);
    return !lCancel;
}

}  // namespace brovan
