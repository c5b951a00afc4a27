/*
 * Loads a dBASE table and, when it has memo fields, its memo file wholly into memory. Open checks
 * the header and the field descriptors once, then serves records straight from that buffer. Open
 * also gives each field its offset inside the record. GoTo, GoTop and Skip move recNo_ forward
 * past records marked deleted. FieldGet and FieldBlank slice the current record out of data_ at
 * headerLen_ + (recNo_ - 1) * recLen_ + offset. A memo cell holds a block number, which memo()
 * turns into text from memo_ and checks only when it is read.
 */
#include "db/dbf/dbf_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "core/date.h"
#include "db/internal/text_util.h"

namespace brovan {

namespace {

// The fixed header and every field descriptor take 32 bytes each; the descriptors start right
// after the header and end at a 0x0D byte.
constexpr size_t kHeaderLen = 32;
constexpr size_t kFieldDescLen = 32;

// Little-endian 16-bit value at `at`; callers make sure both bytes lie inside s. The casts to
// unsigned char keep bytes of 0x80 and up from sign-extending into the result.
unsigned le16(const std::string& s, size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8;
}

// Little-endian 32-bit value built from two 16-bit halves: the bytes 01 02 03 04 give 0x04030201.
uint32_t le32(const std::string& s, size_t at) {
    return static_cast<uint32_t>(le16(s, at)) | static_cast<uint32_t>(le16(s, at + 2)) << 16;
}

// The whole file as bytes, or nothing when it cannot be opened or a read goes bad; reaching the
// end of the file is not a failure.
std::optional<std::string> readWhole(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return data;
}

// The memo file beside the table: the same name with .dbt (or .DBT).
std::string memoFileOf(const std::string& file) {
    // The extension is cut only when the last dot comes after the last slash, so "dir.v/t" keeps
    // its whole name and becomes "dir.v/t.dbt". The lower-case name is tried first, and it is also
    // the one returned when neither file exists, so the later read reports that name.
    size_t slash = file.find_last_of('/');
    size_t dot = file.find_last_of('.');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                           ? file.substr(0, dot)
                           : file;
    for (const char* ext : {".dbt", ".DBT"}) {
        std::ifstream probe(stem + ext, std::ios::binary);
        if (probe) return stem + ext;
    }
    return stem + ".dbt";
}

}  // namespace

std::shared_ptr<DbfTable> DbfTable::Open(const std::string& cFile, std::string& cError) {
    std::shared_ptr<DbfTable> t(new DbfTable());
    t->file_ = cFile;
    auto data = readWhole(cFile);
    if (!data) {
        cError = cFile + ": cannot be read";
        return nullptr;
    }
    t->data_ = std::move(*data);
    const std::string& d = t->data_;
    auto damaged = [&](const std::string& why) {
        cError = cFile + ": " + why;
        return nullptr;
    };
    // The file must hold at least the 32-byte header and the 0x0D end mark; with less, the header
    // values at bytes 4..11 cannot be read.
    if (d.size() < kHeaderLen + 1) return damaged("header too short");
    t->recCount_ = le32(d, 4);
    t->headerLen_ = le16(d, 8);
    t->recLen_ = le16(d, 10);
    // headerLen_ bounds the descriptor loop, so it must lie inside the file and leave room for the
    // end mark.
    if (t->headerLen_ < kHeaderLen + 1 || t->headerLen_ > d.size())
        return damaged("header length " + std::to_string(t->headerLen_) + " outside the file");
    size_t used = 1;  // the deletion mark
    bool hasMemo = false;
    // In each descriptor the name is in bytes 0..10 up to its first NUL, the kind letter is at 11,
    // the width at 16 and the decimals at 17. The loop stops at the 0x0D mark or at the header's
    // end.
    for (size_t at = kHeaderLen; at < t->headerLen_ && d[at] != '\x0D'; at += kFieldDescLen) {
        if (at + kFieldDescLen > t->headerLen_) return damaged("field descriptor cut short");
        DbfField f;
        std::string_view name(d.data() + at, 11);
        // With no NUL, find gives npos and min keeps all 11 bytes.
        f.name = std::string(name.substr(0, std::min(name.find('\0'), name.size())));
        f.type = static_cast<char>(std::toupper(static_cast<unsigned char>(d[at + 11])));
        f.length = static_cast<unsigned char>(d[at + 16]);
        f.decimals = static_cast<unsigned char>(d[at + 17]);
        // Text fields wider than 255 keep the high byte of their width in the decimals.
        if (f.type == 'C') {
            // A text width of 300 is stored as 44 and 1: 44 + 1 * 256 = 300.
            f.length += f.decimals * 256;
            f.decimals = 0;
        }
        // Offsets run on from 1, just past the deletion mark: fields of width 10 and 8 sit at 1
        // and 11, and used ends at 19.
        f.offset = used;
        if (f.name.empty() || f.length == 0)
            return damaged("field descriptor without name or width");
        used += f.length;
        hasMemo = hasMemo || f.type == 'M';
        t->fields_.push_back(std::move(f));
    }
    if (t->fields_.empty()) return damaged("no fields");
    // Checking used against recLen_ keeps every field slice inside its record, and the end check
    // below keeps every record inside data_, so later reads need no bounds checks.
    if (used > t->recLen_)
        return damaged("fields wider than the record length " + std::to_string(t->recLen_));
    // Computed in 64 bits so that a huge record count cannot wrap around and pass the check.
    unsigned long long end =
        t->headerLen_ + static_cast<unsigned long long>(t->recCount_) * t->recLen_;
    if (end > d.size())
        return damaged("record count " + std::to_string(t->recCount_) + " reaches beyond the file");
    if (hasMemo) {
        t->memoFile_ = memoFileOf(cFile);
        auto memo = readWhole(t->memoFile_);
        if (!memo) {
            cError = t->memoFile_ + ": memo file cannot be read";
            return nullptr;
        }
        t->memo_ = std::move(*memo);
        unsigned char version = static_cast<unsigned char>(d[0]);
        // dBASE III memo files have blocks of 512 bytes; later ones say their block size.
        if (version != 0x83 && t->memo_.size() >= 22) {
            // Bytes 20..21 of the memo header give the block size; a value under 64 leaves the
            // default of 512. The writer in this library sets 0x83 as the first byte of a table
            // with memo fields.
            unsigned block = le16(t->memo_, 20);
            if (block >= 64) t->memoBlock_ = block;
        }
    }
    // After opening, the position is on the first record not deleted, or at the end.
    t->GoTop();
    return t;
}

std::optional<size_t> DbfTable::FieldPos(const std::string& cName) const {
    // The requested name is trimmed and upper-cased like the stored ones; when names repeat, the
    // first position wins.
    std::string wanted = text::upperLocale(text::trimSpaces(cName));
    for (size_t i = 0; i < fields_.size(); ++i)
        if (text::upperLocale(fields_[i].name) == wanted) return i;
    return std::nullopt;
}

bool DbfTable::deleted(long long n) const {
    // Precondition: 1 <= n <= recCount_. The first byte of each record is its deletion mark.
    return data_[headerLen_ + static_cast<size_t>(n - 1) * recLen_] == '*';
}

void DbfTable::GoTo(long long nRecord) {
    // The clamp keeps recNo_ in 1..recCount_ + 1. With 3 records and record 2 deleted, GoTo(2)
    // lands on 3, GoTo(0) on 1 and GoTo(9) on 4, the end. An empty table is always at the end.
    recNo_ = std::clamp<long long>(nRecord, 1, recCount_ + 1);
    while (!Eof() && deleted(recNo_)) ++recNo_;
}

void DbfTable::GoTop() {
    GoTo(1);
}

void DbfTable::Skip() {
    // At the end, Skip stays where it is rather than moving further.
    if (!Eof()) GoTo(recNo_ + 1);
}

std::optional<std::string> DbfTable::memo(std::string_view field, std::string& cError) const {
    // The cell holds the block number as text padded with blanks; a blank cell is an empty memo.
    std::string_view digits = text::trimSpaces(field);
    if (digits.empty()) return std::string();
    unsigned long long block = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            cError = file_ + ": record " + std::to_string(recNo_) + ": memo block number '" +
                     std::string(digits) + "' is not a number";
            return std::nullopt;
        }
        block = block * 10 + static_cast<unsigned>(c - '0');
        // Once block passes the memo file's size it is already out of range, so the loop stops
        // before further digits can overflow it; the check below then reports it.
        if (block > memo_.size()) break;
    }
    // Block 0 is the memo file's own header, so it stands for no text.
    if (block == 0) return std::string();
    // For example, block 3 with 512-byte blocks starts at byte 1536.
    unsigned long long at = block * memoBlock_;
    if (at >= memo_.size()) {
        cError = memoFile_ + ": record " + std::to_string(recNo_) + ": memo block " +
                 std::string(digits) + " beyond the memo file";
        return std::nullopt;
    }
    // A block that starts with this four-byte mark and has room for its 8-byte header carries its
    // own length. Any other block runs to the first 0x1A byte or to the end of the file.
    if (at + 8 <= memo_.size() &&
        std::string_view(memo_).substr(at, 4) == std::string_view("\xFF\xFF\x08\x00", 4)) {
        // A block with its own length, the 8 bytes of its header included.
        unsigned long long len = le32(memo_, at + 4);
        // A length under 8 would make len - 8 wrap around.
        if (len < 8 || at + len > memo_.size()) {
            cError = memoFile_ + ": record " + std::to_string(recNo_) + ": memo of block " +
                     std::string(digits) + " runs beyond the memo file";
            return std::nullopt;
        }
        return memo_.substr(at + 8, len - 8);
    }
    size_t stop = memo_.find('\x1A', at);
    return memo_.substr(at, (stop == std::string::npos ? memo_.size() : stop) - at);
}

bool DbfTable::FieldBlank(size_t nField) const {
    // At the end, or for a bad index, the answer is false rather than blank.
    if (Eof() || nField >= fields_.size()) return false;
    const DbfField& f = fields_[nField];
    std::string_view raw(
        data_.data() + headerLen_ + static_cast<size_t>(recNo_ - 1) * recLen_ + f.offset, f.length);
    return text::trimSpaces(raw).empty();
}

std::optional<Value> DbfTable::FieldGet(size_t nField, std::string& cError) const {
    if (Eof() || nField >= fields_.size()) {
        cError = file_ + ": no such field or record";
        return std::nullopt;
    }
    const DbfField& f = fields_[nField];
    std::string_view raw(
        data_.data() + headerLen_ + static_cast<size_t>(recNo_ - 1) * recLen_ + f.offset, f.length);
    switch (f.type) {
        case 'N':
        case 'F': {
            std::string_view n = text::trimSpaces(raw);
            // A blank number gives no value, not zero.
            if (n.empty()) return Value();
            return Value(Number::fromText(n));
        }
        case 'D': {
            std::string_view s = text::trimSpaces(raw);
            // Anything other than exactly eight digits, blanks included, reads as the empty date;
            // YYYYMMDD is split into 4, 2 and 2 digits.
            if (s.size() != 8 ||
                !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
                return Value(Date());
            auto num = [&](size_t from, size_t len) {
                int v = 0;
                for (size_t i = from; i < from + len; ++i) v = v * 10 + (s[i] - '0');
                return v;
            };
            return Value(Date::fromYmd(num(0, 4), static_cast<unsigned>(num(4, 2)),
                                       static_cast<unsigned>(num(6, 2))));
        }
        case 'L': {
            char c = raw.empty() ? ' ' : raw[0];
            // Only T, t, Y and y are true; blanks and the '?' that the writer stores for no value
            // read as false.
            return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
        }
        case 'M': {
            auto text = memo(raw, cError);
            if (!text) return std::nullopt;
            return Value::memo(std::move(*text));
        }
        case 'I': {
            // A 4-byte cell is a little-endian signed 32-bit integer, and any other width falls
            // through to text. The copy is needed because le32 takes a string.
            if (raw.size() != 4) break;
            std::string bytes(raw);
            return Value(static_cast<long long>(static_cast<int32_t>(le32(bytes, 0))));
        }
        default:
            break;
    }
    // C fields and kinds not handled above come back as text without trailing blanks; an all-blank
    // cell gives an empty text.
    size_t end = raw.find_last_not_of(' ');
    return Value(
        std::string(end == std::string_view::npos ? std::string_view() : raw.substr(0, end + 1)));
}

}  // namespace brovan
