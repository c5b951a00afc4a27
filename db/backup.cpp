// Backup: tables written as a text file of statements that Restore replays.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "core/date.h"
#include "db/binding/backup_rows.h"
#include "db/binding/mysql_binding.h"
#include "db/query.h"
#include "db/server.h"
#include "db/sql_tokens.h"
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

// The file being written: a temporary one beside the target, put in its place only when
// complete, so that a cancelled or failed backup leaves no file that looks finished.
class PendingFile {
public:
    explicit PendingFile(const std::string& target) : target_(target) {}
    ~PendingFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // The open stream, or null (errno set).
    std::FILE* open() {
        std::string name = target_ + ".partXXXXXX";
        int fd = ::mkstemp(name.data());
        if (fd < 0) return nullptr;
        path_ = name;
        // As a file made by open(2): the permissions the process's umask leaves.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        std::FILE* f = ::fdopen(fd, "wb");
        if (!f) {
            int e = errno;
            ::close(fd);
            errno = e;
        }
        return f;
    }
    bool commit() {
        if (::rename(path_.c_str(), target_.c_str()) != 0) return false;
        path_.clear();
        return true;
    }

private:
    std::string target_;
    std::string path_;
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
    size_t b = text.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(' ') - b + 1);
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
    if (cDBName.empty()) return fail(9018, {});
    std::error_code ec;
    if (std::filesystem::exists(cFile, ec) && !lOverwrite) return fail(9020, cFile);
    if (aTables.empty()) return fail(9021, {});
    if (nStep < 1) nStep = 500;

    PendingFile pending(cFile);
    std::FILE* stream = pending.open();
    if (!stream) return fail(9037, cFile + ": " + std::strerror(errno));
    std::vector<char> ioBuffer(1 << 20);  // outlives the stream that writes through it
    BackupFile file(stream);
    std::setvbuf(stream, ioBuffer.data(), _IOFBF, ioBuffer.size());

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
    for (const char* setup :
         {"SET SESSION sql_mode = TRIM(BOTH ',' FROM REPLACE(CONCAT(',', @@SESSION.sql_mode, ','),"
          " ',NO_BACKSLASH_ESCAPES,', ','))",
          "SET SESSION net_write_timeout = GREATEST(@@SESSION.net_write_timeout, 600)",
          "SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ",
          "START TRANSACTION WITH CONSISTENT SNAPSHOT"})
        if (!dump->SqlQuery(setup)) return dumpFailed();

    const int nTables = static_cast<int>(aTables.size());
    call(1, {}, 0, 0, 0);
    file.write(cHeader ? *cHeader : defaultHeader());
    file.write(kLineEnd);
    for (const auto& t : aTables) file.write("** Table: " + t + kLineEnd);
    if (lDrop) {
        file.write(std::string(kLineEnd) + kLineEnd + "** Create database **" + kLineEnd +
                   "CREATE DATABASE IF NOT EXISTS " + quotedName(cDBName));
    }

    std::string closing;  // the last table's closing text, written before the next opening
    std::string buffer;
    int number = 0;
    for (const auto& listed : aTables) {
        if (lCancel) break;
        ++number;
        const std::string table = B_LOWERCASE(listed);
        const std::string name = quotedName(table);
        call(2, table, nTables, number, 0);
        dump->lError = false;
        long long rows = dump->GetRowsFromTable(table);
        std::string create = lDrop ? dump->CreateInfo(table) : std::string();
        if (dump->lError) return dumpFailed();

        RowStream stream(dump->hMysql, "SELECT * FROM " + name);
        if (stream.failed()) {
            dump->CheckError(std::nullopt, "SELECT * FROM " + name);
            return dumpFailed();
        }
        std::string head = "INSERT INTO " + name + " (";
        for (size_t i = 0; i < stream.columns().size(); ++i)
            head += (i ? "," : "") + quotedName(stream.columns()[i]);
        head += ") VALUES ";

        std::string opening = closing + kLineEnd + kLineEnd + "** BEGIN " + table + kLineEnd;
        if (lDrop) opening += "DROP TABLE IF EXISTS " + name + kLineEnd + create + kLineEnd;
        if (rows > 0) {
            opening += std::string(kLineEnd) + kLineEnd + "--" + kLineEnd +
                       "-- Dumping data for table " + table + kLineEnd + "--" + kLineEnd +
                       kLineEnd + kLineEnd + "LOCK TABLES " + name + " WRITE;" + kLineEnd;
        }
        file.write(opening);

        bool wroteRows = false;
        long long offset = 0;
        // The chunks the row count gives, and more while the stream still has rows (a table
        // outside the snapshot may have grown).
        while (offset <= rows || !stream.ended()) {
            call(4, table, nTables, number, offset);
            lCancel = MYBACKUP(stream, file, head, nStep, progress, table, nTables, number, offset,
                               buffer);
            if (stream.failed()) {
                dump->CheckError(std::nullopt, "SELECT * FROM " + name);
                return dumpFailed();
            }
            if (lCancel || file.failed()) break;
            wroteRows = wroteRows || !buffer.empty();
            offset += nStep;
        }
        if (file.failed()) break;
        call(4, table, nTables, number, std::min(offset, rows));
        closing = std::string(wroteRows ? "" : kLineEnd) + "UNLOCK TABLES" + kLineEnd + kLineEnd +
                  "** END " + table + kLineEnd + kLineEnd + kLineEnd;
    }
    dump->SqlQuery("COMMIT");
    dump->End();

    if (!file.failed() && lCancel) {
        call(0, {}, 0, 0, 0);
        return true;  // the temporary file goes with `pending`
    }
    file.write(closing);
    file.write(kLineEnd);
    file.write(cFooter.empty() ? defaultFooter() : cFooter);
    if (!file.close() || !pending.commit())
        return fail(9037, cFile + ": " + std::strerror(file.error() ? file.error() : errno));
    call(3, cFile, 0, 0, 0);
    return false;
}

}  // namespace brovan
