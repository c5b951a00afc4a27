#include "db/binding/backup_rows.h"

#include <mysql.h>

#include "db/binding/fault_injection.h"

#include <unistd.h>

#include <cerrno>

namespace brovan {

namespace {

constexpr unsigned kBinaryCharset = 63;

// How a column's values are written: numbers bare, binary bytes as hex, the rest as text
// escaped for the connection. Dates and times are text: a timestamp written bare would
// not parse.
char valueKind(const MYSQL_FIELD& f) {
    switch (f.type) {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_FLOAT:
        case MYSQL_TYPE_DOUBLE:
        case MYSQL_TYPE_LONGLONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_YEAR:
            return 'N';
        case MYSQL_TYPE_BIT:
            return 'X';
        case MYSQL_TYPE_VARCHAR:
        case MYSQL_TYPE_VAR_STRING:
        case MYSQL_TYPE_STRING:
        case MYSQL_TYPE_TINY_BLOB:
        case MYSQL_TYPE_MEDIUM_BLOB:
        case MYSQL_TYPE_LONG_BLOB:
        case MYSQL_TYPE_BLOB:
        case MYSQL_TYPE_GEOMETRY:
            return f.charsetnr == kBinaryCharset ? 'X' : 'S';
        default:
            return 'S';
    }
}

void appendHex(std::string& out, const char* data, unsigned long n) {
    static constexpr char digits[] = "0123456789ABCDEF";
    out += "X'";
    size_t at = out.size();
    out.resize(at + 2 * n);
    for (unsigned long i = 0; i < n; ++i) {
        auto b = static_cast<unsigned char>(data[i]);
        out[at++] = digits[b >> 4];
        out[at++] = digits[b & 15];
    }
    out += '\'';
}

}  // namespace

void BackupFile::write(std::string_view text) {
    if (text.empty()) return;
    if (!held_.empty()) {
        put(held_);
        held_.clear();
    }
    put(text);
}

void BackupFile::put(std::string_view text) {
    if (!file_ || errno_) return;
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        errno_ = errno ? errno : EIO;
}

RowStream::RowStream(const ConnectionHandle& h, std::string_view cSelect) : h_(h) {
    if (!h_ ||
        fault::call(*h_, fault::Call::Query,
                    [&] { return mysql_real_query(h_->get(), cSelect.data(), cSelect.size()); }) !=
            0 ||
        !(res_ = mysql_use_result(h_->get()))) {
        failed_ = true;
        ended_ = true;
        return;
    }
    unsigned n = mysql_num_fields(res_);
    MYSQL_FIELD* fields = mysql_fetch_fields(res_);
    columns_.reserve(n);
    kinds_.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        columns_.emplace_back(fields[i].name, fields[i].name_length);
        kinds_.push_back(valueKind(fields[i]));
    }
}

RowStream::~RowStream() {
    // Freeing an unfinished result reads what is left of it, so the connection stays usable.
    if (res_) mysql_free_result(res_);
}

bool RowStream::appendRow(std::string& out) {
    if (ended_) return false;
    MYSQL_ROW row =
        fault::call(*h_, fault::Call::FetchRow, [this] { return mysql_fetch_row(res_); });
    if (!row) {
        ended_ = true;
        failed_ = mysql_errno(h_->get()) != 0;
        return false;
    }
    ++count_;
    const unsigned long* len = mysql_fetch_lengths(res_);
    out += '(';
    for (size_t i = 0; i < kinds_.size(); ++i) {
        if (i) out += ',';
        if (!row[i]) {
            out += "NULL";
        } else if (kinds_[i] == 'N') {
            out.append(row[i], len[i]);
        } else if (kinds_[i] == 'X') {
            appendHex(out, row[i], len[i]);
        } else {
            out += '\'';
            size_t at = out.size();
            out.resize(at + 2 * len[i] + 1);
            unsigned long n = mysql_real_escape_string(h_->get(), out.data() + at, row[i], len[i]);
            out.resize(at + n);
            out += '\'';
        }
    }
    out += ')';
    return true;
}

bool MYBACKUP(RowStream& rows, BackupFile& file, std::string_view cHeader, long long nStep,
              const BackupProgress& bProgress, const std::string& cTable, int nTables, int nTableNo,
              long long nOffset, std::string& buffer) {
    buffer.clear();
    long long written = 0;
    while (written < nStep) {
        if (written) buffer += ',';
        size_t before = buffer.size();
        if (!rows.appendRow(buffer)) {
            if (written) buffer.resize(before - 1);
            break;
        }
        ++written;
    }
    if (written == nStep && bProgress && bProgress(4, cTable, nTables, nTableNo, written + nOffset))
        return true;
    if (written == 0 || rows.failed()) return false;
    // Each chunk is one statement on a line of its own: values never hold a raw line end.
    buffer += "\r\n";
    file.write(cHeader);
    file.write(buffer);
    return false;
}

}  // namespace brovan
