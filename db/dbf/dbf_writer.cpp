/*
 * Writes a dBASE table. Create checks and normalizes the field list, then opens the table file, a
 * memo file when a field is of kind M, and a code page file when the target is a regular file. It
 * writes the header with a record count of zero. Append and AppendTexts each fill one reused
 * record buffer and write it, storing long texts through putMemo in 512-byte blocks numbered from
 * 1. Close writes the end mark, patches the record count and the memo's next free block in place,
 * then commits the memo, code page and table files in that order. The first error is kept in
 * error_.
 */
#include "db/internal/dbf_writer.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <set>

#include "db/binding/field_desc.h"

namespace brovan {

namespace {

// Memo blocks are 512 bytes; block 0 holds the memo file's header, which Create writes.
constexpr unsigned kMemoBlock = 512;

// Writes the low `bytes` bytes of v at `at`, least significant first; out must already be long
// enough.
void putLe(std::string& out, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The number's text with exactly `decimals` decimals: its own digits when they fit.
std::string numberText(const Number& n, unsigned decimals) {
    // The number's own text is kept only when it contains none of e, E, i or n and has exactly the
    // wanted decimals. A whole number wanted with no decimals is printed as an integer; anything
    // else goes through fixedText at that many decimals.
    std::string own = n.toText();
    size_t dot = own.find('.');
    unsigned have = dot == std::string::npos ? 0 : static_cast<unsigned>(own.size() - dot - 1);
    if (own.find_first_of("eEin") == std::string::npos && have == decimals) return own;
    if (decimals == 0 && n.isWhole()) return std::to_string(n.toInt());
    return fixedText(n.toDouble(), static_cast<int>(decimals));
}

}  // namespace

namespace {

// Swaps the extension for lower or upper, chosen by the case of the extension's first letter:
// "T.DBF" gives "T.DBT" and "t.dbf" gives "t.dbt". A name with no dot after its last slash gets
// the lower-case one appended.
std::string withExtension(const std::string& cFile, const char* lower, const char* upper) {
    size_t dot = cFile.rfind('.');
    size_t slash = cFile.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return cFile + lower;
    bool up = cFile.size() > dot + 1 && cFile[dot + 1] >= 'A' && cFile[dot + 1] <= 'Z';
    return cFile.substr(0, dot) + (up ? upper : lower);
}

}  // namespace

std::string DbfWriter::MemoName(const std::string& cFile) {
    return withExtension(cFile, ".dbt", ".DBT");
}

std::string DbfWriter::CodePageName(const std::string& cFile) {
    return withExtension(cFile, ".cpg", ".CPG");
}

// Only the first failure is kept, so failures during cleanup do not hide the cause. It always
// returns false, so callers can return fail(...) directly.
bool DbfWriter::fail(std::string what) {
    if (error_.empty()) error_ = std::move(what);
    return false;
}

bool DbfWriter::Create(const std::string& cFile, std::vector<DbfField> aFields) {
    // Create may be called again: files left from an earlier table are discarded and every counter
    // starts over.
    Discard();
    error_.clear();
    records_ = 0;
    // Block 0 is the memo header, so the first text goes to block 1.
    nextBlock_ = 1;
    memo_ = false;
    if (aFields.empty()) return fail(cFile + ": a table needs at least one field");
    if (aFields.size() > 255) return fail(cFile + ": more than 255 fields");
    // Names of at most 10 bytes, told apart when cutting makes two alike.
    std::set<std::string> taken;
    size_t recordSize = 1;
    for (DbfField& f : aFields) {
        std::string name = f.name.substr(0, 10);
        // Names are compared with ASCII case folded. A clash gets _1, _2 and so on, with the name
        // cut to leave room: "CUSTOMER_NAME1" and "CUSTOMER_NAME2" both cut to "CUSTOMER_N", and
        // the second becomes "CUSTOMER_1".
        for (int n = 1; taken.count(lowerAscii(name)); ++n) {
            std::string tail = "_" + std::to_string(n);
            name = f.name.substr(0, 10 - tail.size()) + tail;
        }
        taken.insert(lowerAscii(name));
        f.name = name;
        // Date, logical and memo widths are fixed at 8, 1 and 10 whatever the caller gave. Text
        // and number widths must fit the single width byte, up to 254.
        switch (f.type) {
            case 'D':
                f.length = 8;
                f.decimals = 0;
                break;
            case 'L':
                f.length = 1;
                f.decimals = 0;
                break;
            case 'M':
                f.length = 10;
                f.decimals = 0;
                memo_ = true;
                break;
            case 'C':
                if (f.length < 1 || f.length > 254)
                    return fail(f.name + ": text width out of 1..254");
                f.decimals = 0;
                break;
            case 'N':
                if (f.length < 1 || f.length > 254)
                    return fail(f.name + ": number width out of 1..254");
                // With decimals, the width must also hold at least one digit and the dot: width 5
                // allows 3 decimals but not 4.
                if (f.decimals && f.decimals + 2 > f.length)
                    return fail(f.name + ": more decimals than the width holds");
                break;
            default:
                return fail(f.name + ": field type " + std::string(1, f.type) + " unknown");
        }
        // recordSize started at 1 for the deletion mark.
        recordSize += f.length;
    }
    // The record length is stored in a 16-bit header field.
    if (recordSize > 65535) return fail(cFile + ": record wider than 65535 bytes");
    fields_ = std::move(aFields);
    // A stream ("-", a FIFO, a device) carries the table file alone: no memo file, no code
    // page file beside it. The header's record count is written last, so the table is
    // made in a temporary file and copied into the stream when complete.
    const bool stream = RegularFileTarget(cFile).empty();
    if (stream && memo_)
        return fail(cFile +
                    ": a table with long texts (memo fields) needs its .dbt file beside it; "
                    "write it to a file");
    if (!dbf_.Open(cFile, false, true)) return fail(dbf_.Error());
    // If the memo file cannot be opened, the table file opened just before is discarded too.
    if (memo_ && !dbt_.Open(MemoName(cFile))) {
        dbf_.Discard();
        return fail(dbt_.Error());
    }
    // Records and memo blocks are many small writes: a larger buffer saves system calls.
    for (AtomicFile* f : {&dbf_, &dbt_})
        if (f->IsOpen()) std::setvbuf(f->Handle(), nullptr, _IOFBF, 1 << 18);
    // The code page file names UTF-8, since the header's language driver byte is left at 0.
    if (!stream && (!cpg_.Open(CodePageName(cFile)) || !cpg_.Write("UTF-8"))) {
        std::string error = cpg_.Error();
        Discard();
        return fail(error);
    }
    // The header is 32 bytes, then one 32-byte descriptor per field, then the 0x0D end mark; with
    // at most 255 fields it stays within 8193 bytes.
    const size_t headerSize = 32 + 32 * fields_.size() + 1;
    std::string header(headerSize, '\0');
    // The first byte tells whether a memo file goes with the table; the reader takes 0x83 to mean
    // 512-byte memo blocks.
    header[0] = static_cast<char>(memo_ ? 0x83 : 0x03);
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Last-update date as years since 1900, month and day, one byte each. The record count at
    // bytes 4..7 stays zero until Close.
    header[1] = static_cast<char>(tm.tm_year % 256);
    header[2] = static_cast<char>(tm.tm_mon + 1);
    header[3] = static_cast<char>(tm.tm_mday);
    putLe(header, 8, static_cast<uint32_t>(headerSize), 2);
    putLe(header, 10, static_cast<uint32_t>(recordSize), 2);
    header[29] = 0x00;  // language driver: none of the DOS or Windows code pages; see .cpg
    for (size_t i = 0; i < fields_.size(); ++i) {
        const DbfField& f = fields_[i];
        size_t at = 32 + 32 * i;
        // The name bytes after the name stay NUL, which the reader takes as the name's end.
        header.replace(at, f.name.size(), f.name);
        header[at + 11] = f.type;
        header[at + 16] = static_cast<char>(f.length);
        header[at + 17] = static_cast<char>(f.decimals);
    }
    header[headerSize - 1] = 0x0D;
    // The record buffer is reused for every row; its first byte, the deletion mark, stays a blank.
    record_.assign(recordSize, ' ');
    if (memo_) {
        // The memo header block; Close writes the next free block number into its first four
        // bytes.
        std::string block(kMemoBlock, '\0');
        block[16] = 0x03;
        if (!dbt_.Write(block)) return fail(dbt_.Error());
    }
    if (!dbf_.Write(header)) return fail(dbf_.Error());
    return true;
}

bool DbfWriter::putMemo(std::string_view text, std::string& cell) {
    // The reader stops at the first end mark, so the text cannot hold one.
    if (text.find('\x1A') != std::string_view::npos)
        return fail("a long text holds the byte 1A, which ends a memo");
    // Each text is followed by two 0x1A marks and then zeros up to the next block boundary. A
    // 1000-byte text needs 1002 bytes, so 2 blocks; pad is 1024 - 1000 = 24, of which 22 are zeros
    // after the marks.
    const size_t size = text.size() + 2;
    const size_t blocks = (size + kMemoBlock - 1) / kMemoBlock;
    // The text, its end marks and the block's rest, without a copy of the text.
    static const std::string kPad(kMemoBlock, '\0');
    const size_t pad = blocks * kMemoBlock - text.size();
    char num[16];
    // The cell is the starting block number right-aligned in 10 characters, which the reader's
    // trim accepts; nextBlock_ then moves past every block used.
    std::snprintf(num, sizeof num, "%10lu", nextBlock_);
    cell.assign(num, 10);
    nextBlock_ += blocks;
    // Writes straight from text and kPad, so no padded copy of the text is built.
    return (dbt_.Write(text) && dbt_.Write("\x1A\x1A") &&
            dbt_.Write(std::string_view(kPad).substr(0, pad - 2))) ||
           fail(dbt_.Error());
}

bool DbfWriter::AppendTexts(const std::vector<std::optional<std::string_view>>& aTexts) {
    if (!dbf_.IsOpen()) return fail("the table is not open");
    // Each row starts from a blank record. A missing or null text leaves its field blank, or '?'
    // for a logical.
    std::fill(record_.begin(), record_.end(), ' ');
    char* rec = record_.data();
    size_t at = 1;
    std::string cell;
    // at tracks the field's offset, starting 1 past the deletion mark, in step with i.
    for (size_t i = 0; i < fields_.size(); at += fields_[i].length, ++i) {
        const DbfField& f = fields_[i];
        if (i >= aTexts.size() || !aTexts[i]) {
            if (f.type == 'L') rec[at] = '?';
            continue;
        }
        std::string_view t = *aTexts[i];
        switch (f.type) {
            case 'C': {
                // Trailing blanks are dropped before the width check, so a padded text that fits
                // once trimmed is accepted.
                size_t end = t.find_last_not_of(' ');
                t = end == std::string_view::npos ? std::string_view() : t.substr(0, end + 1);
                if (t.size() > f.length)
                    return fail(f.name + ": a text of " + std::to_string(t.size()) +
                                " bytes does not fit a field of " + std::to_string(f.length));
                std::copy(t.begin(), t.end(), rec + at);
                break;
            }
            case 'N': {
                // The digits as given when they have the field's decimals; else reformatted.
                size_t dot = t.find('.');
                unsigned have =
                    dot == std::string_view::npos ? 0 : static_cast<unsigned>(t.size() - dot - 1);
                // Only a text of minus signs, digits and dots with the field's decimals is copied
                // as given; anything else is parsed and reformatted through numberText. Numbers
                // are right-aligned in their field.
                bool plain = !t.empty() && have == f.decimals &&
                             t.find_first_not_of("-0123456789.") == std::string_view::npos;
                if (!plain) {
                    cell = numberText(Number::fromText(t), f.decimals);
                    t = cell;
                }
                if (t.size() > f.length)
                    return fail(f.name + ": the number " + std::string(t) +
                                " does not fit a field of " + std::to_string(f.length));
                std::copy(t.begin(), t.end(), rec + at + f.length - t.size());
                break;
            }
            case 'D': {
                // YYYY-MM-DD; the zero date stays blank.
                if (t.size() >= 10 && t.compare(0, 4, "0000") != 0 && t[4] == '-' && t[7] == '-') {
                    std::copy(t.begin(), t.begin() + 4, rec + at);
                    std::copy(t.begin() + 5, t.begin() + 7, rec + at + 4);
                    std::copy(t.begin() + 8, t.begin() + 10, rec + at + 6);
                }
                break;
            }
            case 'L':
                // An empty text or "0" is false; any other text is true.
                rec[at] = t.empty() || t == "0" ? 'F' : 'T';
                break;
            case 'M':
                // The memo's block number is copied into the 10-byte cell.
                if (!putMemo(t, cell)) return false;
                std::copy(cell.begin(), cell.end(), rec + at);
                break;
        }
    }
    if (!dbf_.Write(record_)) return fail(dbf_.Error());
    // records_ goes into the header on Close.
    ++records_;
    return true;
}

// Like AppendTexts but from typed values; fields past the end of the array count as none.
bool DbfWriter::Append(const ValueArray& aValues) {
    if (!dbf_.IsOpen()) return fail("the table is not open");
    std::fill(record_.begin(), record_.end(), ' ');
    size_t at = 1;
    std::string cell;
    for (size_t i = 0; i < fields_.size(); ++i) {
        const DbfField& f = fields_[i];
        const Value none;
        const Value& v = i < aValues.size() ? aValues[i] : none;
        cell.clear();
        if (v.isNone()) {
            if (f.type == 'L') cell = "?";
        } else {
            switch (f.type) {
                case 'C': {
                    std::string t = v.toText();
                    // If the text is all blanks, npos + 1 wraps to 0 and the whole text is erased.
                    t.erase(t.find_last_not_of(' ') + 1);
                    if (t.size() > f.length)
                        return fail(f.name + ": a text of " + std::to_string(t.size()) +
                                    " bytes does not fit a field of " + std::to_string(f.length));
                    cell = t;
                    break;
                }
                case 'N': {
                    // A value that is not a number is read from its text; the result is padded on
                    // the left to the field's width.
                    std::string t = numberText(
                        v.isNumber() ? v.number() : Number::fromText(v.toText()), f.decimals);
                    if (t.size() > f.length)
                        return fail(f.name + ": the number " + t + " does not fit a field of " +
                                    std::to_string(f.length));
                    cell = std::string(f.length - t.size(), ' ') + t;
                    break;
                }
                case 'D': {
                    Date d = v.toDate();
                    // An empty date leaves the field blank.
                    if (!d.isEmpty()) cell = d.toKey();
                    break;
                }
                case 'L':
                    cell = v.toBool() ? "T" : "F";
                    break;
                case 'M':
                    if (!putMemo(v.toText(), cell)) return false;
                    break;
            }
        }
        // cell holds only what the field needs; the rest of the field keeps the blanks from the
        // fill.
        record_.replace(at, cell.size(), cell);
        at += f.length;
    }
    if (!dbf_.Write(record_)) return fail(dbf_.Error());
    ++records_;
    return true;
}

bool DbfWriter::Close() {
    if (!dbf_.IsOpen()) return false;
    // Once an error has been recorded, Close writes nothing more. Otherwise the file ends with the
    // 0x1A mark before the header is patched.
    bool ok = error_.empty() && dbf_.Write("\x1A");
    // The counts the header could not know: records, and the memo's next free block.
    if (ok) {
        std::string count(4, '\0');
        putLe(count, 0, static_cast<uint32_t>(records_), 4);
        std::FILE* f = dbf_.Handle();
        // The buffer is flushed and the count is written at bytes 4..7, over the zeros Create left
        // there.
        ok = std::fflush(f) == 0 && std::fseek(f, 4, SEEK_SET) == 0 &&
             std::fwrite(count.data(), 1, 4, f) == 4;
        if (!ok) fail(dbf_.Target() + ": cannot write");
    }
    if (ok && memo_) {
        std::string next(4, '\0');
        putLe(next, 0, static_cast<uint32_t>(nextBlock_), 4);
        std::FILE* f = dbt_.Handle();
        // The memo header's first four bytes get the next free block number.
        ok = std::fflush(f) == 0 && std::fseek(f, 0, SEEK_SET) == 0 &&
             std::fwrite(next.data(), 1, 4, f) == 4;
        if (!ok) fail(dbt_.Target() + ": cannot write");
    }
    // The table file is committed last, so a failure before it leaves no table without its memo or
    // code page file. Companion files already committed are removed when a later commit fails.
    if (ok && memo_ && !dbt_.Commit()) ok = fail(dbt_.Error());
    const bool codePage = cpg_.IsOpen();  // none beside a stream
    if (ok && codePage && !cpg_.Commit()) {
        ok = fail(cpg_.Error());
        if (memo_) std::remove(dbt_.Target().c_str());
    }
    if (ok && !dbf_.Commit()) {
        ok = fail(dbf_.Error());
        // A memo or code page file without its table is of no use.
        if (memo_) std::remove(dbt_.Target().c_str());
        if (codePage) std::remove(cpg_.Target().c_str());
    }
    // Any failure discards every file still open.
    if (!ok) Discard();
    return ok;
}

void DbfWriter::Discard() {
    dbf_.Discard();
    dbt_.Discard();
    cpg_.Discard();
}

}  // namespace brovan
