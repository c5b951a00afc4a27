/*
 * Turns the rows of a streamed SELECT into INSERT value lists for a backup file. RowStream sends
 * the statement and reads each column's type once. Then, row by row, it writes each value as a
 * bare number, a hex literal, or quoted text escaped by TextEscaper for that connection. MYBACKUP
 * pulls up to nStep rows into the caller's buffer and reports progress after each full chunk. It
 * writes the header and the rows through BackupFile, which keeps the first write error and puts
 * any held text before the next write.
 */
#include "db/binding/backup_rows.h"

#include <mysql.h>

#include "db/binding/fault_injection.h"

#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <array>
#include <cerrno>
#include <string_view>

namespace brovan {

namespace {

// The character set number the server gives binary data; string and blob columns that carry it are
// written as hex.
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
        // BIT values arrive as raw bytes, so they always go out as hex.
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
            // TEXT and BLOB share these types, so only the character set tells them apart: a BLOB
            // (63) gives 'X', a utf8mb4 TEXT gives 'S'.
            return f.charsetnr == kBinaryCharset ? 'X' : 'S';
        default:
            return 'S';
    }
}

// What follows the backslash for each ASCII byte the client library escapes; 0: none.
constexpr std::array<char, 128> kEscapes = [] {
    std::array<char, 128> t{};
    // Entries match the bytes mysql_real_escape_string escapes: NUL, newline, carriage return,
    // backslash, both quotes and byte 26; every other entry stays 0.
    t[0] = '0';
    t['\n'] = 'n';
    t['\r'] = 'r';
    t['\\'] = '\\';
    t['\''] = '\'';
    t['"'] = '"';
    t[26] = 'Z';
    return t;
}();

// Bytes that go out as they are: ASCII the library does not escape.
constexpr std::array<bool, 256> kPlain = [] {
    std::array<bool, 256> t{};
    // Entries 128..255 stay false, so any non-ASCII byte also ends a plain run.
    for (int c = 0; c < 128; ++c) t[c] = kEscapes[c] == 0;
    return t;
}();

// Where the run of plain bytes from p ends: sixteen bytes at a time where the processor
// compares them at once.
const char* plainEnd(const char* p, const char* end) {
#ifdef __SSE2__
    // One vector per escaped byte, each holding that byte in all sixteen lanes.
    const __m128i specials[] = {_mm_set1_epi8(0),    _mm_set1_epi8('\n'), _mm_set1_epi8('\r'),
                                _mm_set1_epi8('\\'), _mm_set1_epi8('\''), _mm_set1_epi8('"'),
                                _mm_set1_epi8(26)};
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i hit = _mm_setzero_si128();
        for (const __m128i& s : specials) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, s));
        // The high bit of each byte that is special or not ASCII.
        const int mask = _mm_movemask_epi8(_mm_or_si128(hit, block));
        // Bit k of the mask stands for byte k, so the lowest set bit is the first byte that stops
        // the run: for "ab'..." bit 2 is lowest and p + 2 is returned.
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && kPlain[static_cast<unsigned char>(*p)]) ++p;
    return p;
}

// Writes X'...' with two uppercase digits per byte, high half first: {0x01, 0xA7} becomes X'01A7',
// and zero bytes give X''. The space is sized once and filled in place.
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

TextEscaper::TextEscaper(st_mysql* m) : m_(m) {
    if (!m) return;
    const std::string_view charset = mysql_character_set_name(m);
    // ascii_ is set only for a UTF-8 character set with backslash escapes on; a null connection
    // leaves it false, so every text goes to the library.
    ascii_ = (charset == "utf8mb4" || charset == "utf8mb3" || charset == "utf8") &&
             (m->server_status & SERVER_STATUS_NO_BACKSLASH_ESCAPES) == 0;
}

void TextEscaper::appendByLibrary(std::string& out, const char* data, size_t n) const {
    const size_t at = out.size();
    // Room for the worst case, every byte escaped plus the terminating NUL; then it is cut to the
    // length the library returns.
    out.resize(at + 2 * n + 1);
    out.resize(at + mysql_real_escape_string(m_, out.data() + at, data, n));
}

void TextEscaper::append(std::string& out, std::string_view text) const {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (!ascii_) return appendByLibrary(out, p, text.size());
    while (p < end) {
        const char* q = plainEnd(p, end);
        out.append(p, static_cast<size_t>(q - p));
        if (q == end) break;
        const auto c = static_cast<unsigned char>(*q);
        // A special ASCII byte becomes a backslash and its letter, e.g. a newline becomes "\n".
        if (c < 0x80) {
            const char pair[2] = {'\\', kEscapes[c]};
            out.append(pair, 2);
            p = q + 1;
            continue;
        }
        // The whole run of bytes from 0x80 up goes in one call, so the library sees complete
        // multi-byte sequences: "é" (C3 A9) is passed as two bytes together.
        p = q + 1;
        while (p < end && static_cast<unsigned char>(*p) >= 0x80) ++p;
        appendByLibrary(out, q, static_cast<size_t>(p - q));
    }
}

void BackupFile::write(std::string_view text) {
    if (text.empty()) return;
    // Held text goes out at most once, and only when a non-empty write follows it.
    if (!held_.empty()) {
        put(held_);
        held_.clear();
    }
    put(text);
}

void BackupFile::put(std::string_view text) {
    if (!file_ || errno_) return;
    // A short fwrite may leave errno at 0; EIO then keeps failed() true.
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        errno_ = errno ? errno : EIO;
}

RowStream::RowStream(const ConnectionHandle& h, std::string_view cSelect) : h_(h) {
    // A refused query or a missing result marks the stream failed and ended, so appendRow returns
    // false at once and the destructor has nothing to free.
    if (!h_ ||
        fault::call(*h_, fault::Call::Query,
                    [&] { return mysql_real_query(h_->get(), cSelect.data(), cSelect.size()); }) !=
            0 ||
        !(res_ = mysql_use_result(h_->get()))) {
        failed_ = true;
        ended_ = true;
        return;
    }
    // The escaper is made only once the query has succeeded; it reads the connection's character
    // set and server status.
    escaper_ = TextEscaper(h_->get());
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
    // mysql_fetch_row gives null both at the end and on an error; only the error number tells the
    // two apart.
    if (!row) {
        ended_ = true;
        failed_ = mysql_errno(h_->get()) != 0;
        return false;
    }
    ++count_;
    // Values are taken by length, not as C strings, since binary and text values may hold NUL
    // bytes.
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
            escaper_.append(out, std::string_view(row[i], len[i]));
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
            // before already counts the comma just added, so before - 1 drops it: with nStep 3 and
            // two rows left, "(a),(b)," becomes "(a),(b)".
            if (written) buffer.resize(before - 1);
            break;
        }
        ++written;
    }
    // Progress is reported only after a full chunk. The row total adds nOffset: with nOffset 2000
    // and nStep 1000 it is 3000. A true answer leaves the chunk unwritten.
    if (written == nStep && bProgress && bProgress(4, cTable, nTables, nTableNo, written + nOffset))
        return true;
    // After a failed fetch nothing of the chunk is written, not even the rows already read.
    if (written == 0 || rows.failed()) return false;
    // Each chunk is one statement on a line of its own: values never hold a raw line end.
    buffer += "\r\n";
    // The header and the rows go out as two writes; any held text comes before the header.
    file.write(cHeader);
    file.write(buffer);
    return false;
}

}  // namespace brovan
