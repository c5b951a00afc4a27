/*
 * Compares texts as the server would under a named collation, in one of three ways. Binary
 * collations compare bytes. Collations known to weigh characters one by one use weight tables
 * learnt from the server through WEIGHT_STRING. All others send STRCMP to the server. named()
 * picks the way from the name and caches learnt collations per server and name under a mutex, so
 * threads share them. load() fills the table for the basic plane, weightsOf() asks for any
 * character beyond it as needed, and ofColumn() finds a result column's collation from its table
 * or the connection.
 */
#include "db/binding/collation.h"

#include <mysql.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "db/binding/mysql_binding.h"

namespace brovan {

namespace {

// Only letters, digits and underscores up to 64 long pass; names are pasted unquoted into the SQL
// of load, weightsOf and compareOnServer, and any other name falls back to bytes.
bool plainName(const std::string& s) {
    return !s.empty() && s.size() <= 64 && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Character sets of one byte a character: each collation of them weighs characters one by
// one (a few expand one character to two weights, which the table holds).
bool singleByteSet(std::string_view cs) {
    // Set names compared whole against the part of the collation name before its first underscore.
    static const char* const sets[] = {
        "latin1", "latin2", "latin5", "latin7",  "cp1250", "cp1251",   "cp1256", "cp1257",
        "cp850",  "cp852",  "cp866",  "koi8r",   "koi8u",  "greek",    "hebrew", "armscii8",
        "ascii",  "dec8",   "hp8",    "keybcs2", "macce",  "macroman", "swe7",   "geostd8"};
    for (const char* s : sets)
        if (cs == s) return true;
    return false;
}

// Which way a collation of that name is compared. Only collations known to weigh each
// character on its own are compared from weights: a language's collation may join letters
// ("ch") into one, which only the server knows.
Collation::Way wayOf(const std::string& name, const std::string& charset) {
    // Any "_bin" name, e.g. "utf8mb4_bin", compares bytes whatever its set.
    if (name == "binary" || endsWith(name, "_bin")) return Collation::Way::Bytes;
    const bool unicodeSet = charset.rfind("utf8", 0) == 0 || charset == "ucs2" ||
                            charset.rfind("utf16", 0) == 0 || charset == "utf32";
    // The suffix after the set name decides: "utf8mb4_unicode_ci" leaves "_unicode_ci" and uses
    // weights, while "utf8mb4_german2_ci" is left to the server.
    if (unicodeSet) {
        const std::string rest = name.substr(charset.size());
        static const char* const plain[] = {
            "_general_ci",       "_general_nopad_ci", "_general_mysql500_ci", "_unicode_ci",
            "_unicode_nopad_ci", "_unicode_520_ci",   "_unicode_520_nopad_ci"};
        for (const char* p : plain)
            if (rest == p) return Collation::Way::Weights;
        return Collation::Way::Server;
    }
    // Czech collations are sent to the server even on a one-byte set.
    if (singleByteSet(charset) && name.find("czech") == std::string::npos)
        return Collation::Way::Weights;
    return Collation::Way::Server;
}

// Texts go into the STRCMP statement as hex, so no byte of them needs quoting.
std::string hex(std::string_view s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The first value of the first row of a statement's result; nothing when it fails or when
// the connection is still owed the rows of another statement.
bool canAsk(const ConnectionHandle& h) {
    // True only when there is a live connection with no further results pending, so a new query
    // cannot mix with rows still owed.
    return h && h->get() && !mysql_more_results(h->get());
}

// One decoded character of UTF-8 at s[i], moving i past it; a broken sequence gives its
// first byte as a character of its own.
char32_t nextChar(std::string_view s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    // n is the number of continuation bytes the lead byte announces: C0..DF gives 1, E0..EF gives
    // 2, F0 and up gives 3; a stray continuation byte gives 0.
    int n = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // A sequence cut off by the end of the text also yields its lead byte alone.
    if (n == 0 || i + static_cast<size_t>(n) >= s.size()) {
        ++i;
        return c;
    }
    // The lead byte keeps 6 - n bits: for "é" (C3 A9), 0xC3 & 0x1F is 3, then (3 << 6) | 0x29
    // gives 0xE9.
    char32_t cp = c & (0x3F >> n);
    for (int k = 1; k <= n; ++k) {
        unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (d & 0x3F);
    }
    i += static_cast<size_t>(n) + 1;
    return cp;
}

// Only A..Z change; bytes of multi-byte characters pass untouched.
char lowerAsciiChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Keys join the server info with the name, so servers of different versions never share a table.
struct Learnt {
    std::mutex lock;  // connections of several threads learn collations
    std::map<std::string, std::shared_ptr<const Collation>> byName;  // "version/name"
};

Learnt& learnt() {
    static Learnt l;
    return l;
}

}  // namespace

// The weights of a text, one after the other, over its first chars characters.
class Collation::Cursor {
public:
    Cursor(const Collation& c, std::string_view s, size_t chars, bool noCase)
        : c_(c), s_(s), chars_(chars), noCase_(noCase) {}
    // The next weight; false at the end.
    bool next(uint32_t& w) {
        // A character with no weights leaves n_ at 0, so the loop skips it and reads the next one.
        while (n_ == 0) {
            if (i_ >= s_.size() || chars_ == 0) return false;
            char32_t cp = nextChar(s_, i_);
            // Folding touches ASCII letters only.
            if (noCase_ && cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
            --chars_;
            Weights ws = c_.weightsOf(cp);
            p_ = ws.p;
            n_ = ws.n;
        }
        w = *p_++;
        --n_;
        return true;
    }

private:
    const Collation& c_;
    std::string_view s_;
    size_t i_ = 0;
    size_t chars_;
    bool noCase_;
    const uint32_t* p_ = nullptr;
    size_t n_ = 0;
};

std::shared_ptr<const Collation> Collation::bytes() {
    // One shared instance, without blank padding.
    static const auto b = std::make_shared<const Collation>("binary", Way::Bytes, false);
    return b;
}

std::shared_ptr<const Collation> Collation::named(const ConnectionHandle& h,
                                                  const std::string& cName) {
    if (!plainName(cName)) return bytes();
    std::string name = cName;
    // The name is lowercased first, so cache keys and the set prefix do not depend on how the
    // caller spelt it.
    for (char& c : name) c = lowerAsciiChar(c);
    if (name == "binary") return bytes();
    const std::string charset = name.substr(0, name.find('_'));
    const Way way = wayOf(name, charset);
    // Any name containing "nopad" compares trailing blanks as characters.
    const bool pad = name.find("nopad") == std::string::npos;
    // Byte collations need no server and are not cached.
    if (way == Way::Bytes) return std::make_shared<const Collation>(name, way, pad);
    // Without a usable connection neither weights nor server comparison is possible, so bytes are
    // used.
    if (!canAsk(h)) return bytes();
    const std::string key = MYSERVERINFO(h) + "/" + name;
    Learnt& l = learnt();
    {
        std::lock_guard lock(l.lock);
        if (auto it = l.byName.find(key); it != l.byName.end()) {
            // A cached server-compared entry is reused only while its connection lives; otherwise
            // it is relearnt with h.
            if (it->second->way_ != Way::Server || !it->second->conn_.expired()) return it->second;
        }
    }
    // Learnt outside the lock: it asks the server.
    auto c = std::make_shared<Collation>(name, way, pad);
    c->conn_ = h;
    // A weight table that cannot be loaded leaves the collation comparing on the server.
    if (way == Way::Weights && !c->load(h)) c->way_ = Way::Server;
    std::lock_guard lock(l.lock);
    l.byName[key] = c;
    return c;
}

bool Collation::load(const ConnectionHandle& h) {
    const std::string charset = name_.substr(0, name_.find('_'));
    // Every character of the basic plane in the collation's own set, weighed by the server.
    const std::string sql = "SELECT seq, WEIGHT_STRING(CONVERT(CHAR(seq USING utf32) USING " +
                            charset + ") COLLATE " + name_ + ") FROM seq_0_to_65535 ORDER BY seq";
    // The query reads the seq_0_to_65535 table; if it fails, load returns false.
    if (MYSQLQUERY(h, sql) != 0) return false;
    ResultHandle res = MYSQLSTORERESULT(h);
    // Exactly one row per code point of the basic plane is required, or nothing is kept.
    if (!res || MYSQLNUMROWS(res) != 65536) return false;
    std::vector<std::string> weights(65536);
    for (size_t n = 0; n < 65536; ++n) {
        RawRow row = fetchRawRow(res);
        if (!row.row) return false;
        weights[n] = std::string(row.at(1));
    }
    // The width of one weight: that of a letter, which has exactly one.
    const size_t width = weights['a'].size();
    // Each weight string is cut into width-byte big-endian numbers: with width 2, bytes 0E 33
    // become 0x0E33.
    if (width == 0 || width > 4) return false;
    width_ = width;
    // Offsets into pool_: character c owns pool_[start_[c]] up to start_[c + 1]; entry 65536
    // closes the last range.
    start_.assign(65537, 0);
    pool_.clear();
    for (size_t n = 0; n < 65536; ++n) {
        start_[n] = static_cast<uint32_t>(pool_.size());
        const std::string& w = weights[n];
        for (size_t k = 0; k + width <= w.size(); k += width) {
            uint32_t v = 0;
            for (size_t b = 0; b < width; ++b) v = (v << 8) | static_cast<unsigned char>(w[k + b]);
            pool_.push_back(v);
        }
    }
    start_[65536] = static_cast<uint32_t>(pool_.size());
    Weights sp = weightsOf(' ');
    // The blank's first weight drives padded comparison; 0x20 is used when the blank has none.
    space_ = sp.n ? sp.p[0] : 0x20;
    return true;
}

Collation::Weights Collation::weightsOf(char32_t c) const {
    // Characters beyond the basic plane are asked for one at a time and kept in beyond_.
    if (c < 65536) return {pool_.data() + start_[c], start_[c + 1] - start_[c]};
    auto it = beyond_.find(c);
    if (it == beyond_.end()) {
        // 0xFFFD is kept as the only weight when the server cannot be asked or the query fails.
        std::vector<uint32_t> w{0xFFFD};
        ConnectionHandle h = conn_.lock();
        if (canAsk(h)) {
            char sql[200];
            std::snprintf(sql, sizeof sql,
                          "SELECT WEIGHT_STRING(CONVERT(CHAR(%u USING utf32) USING %s) COLLATE %s)",
                          static_cast<unsigned>(c), name_.substr(0, name_.find('_')).c_str(),
                          name_.c_str());
            if (MYSQLQUERY(h, sql) == 0) {
                if (ResultHandle res = MYSQLSTORERESULT(h)) {
                    RawRow row = fetchRawRow(res);
                    if (row.row) {
                        std::string_view ws = row.at(0);
                        w.clear();
                        for (size_t k = 0; k + width_ <= ws.size(); k += width_) {
                            uint32_t v = 0;
                            for (size_t b = 0; b < width_; ++b)
                                v = (v << 8) | static_cast<unsigned char>(ws[k + b]);
                            w.push_back(v);
                        }
                    }
                }
            }
        }
        it = beyond_.emplace(c, std::move(w)).first;
    }
    return {it->second.data(), it->second.size()};
}

size_t Collation::length(std::string_view s) const {
    // Only "binary" counts bytes; every other collation, "_bin" ones included, counts UTF-8
    // characters.
    if (name_ == "binary") return s.size();
    size_t n = 0;
    for (size_t i = 0; i < s.size(); ++n) nextChar(s, i);
    return n;
}

int Collation::compare(std::string_view a, std::string_view b, size_t aChars, bool noCase) const {
    // aChars limits only the first text, to that many bytes for "binary" and characters otherwise:
    // with aChars 2, "héllo" is cut to "hé", three bytes.
    if (aChars != kAll && name_ == "binary") {
        a = a.substr(0, std::min(a.size(), aChars));
    } else if (aChars != kAll) {
        size_t i = 0, n = 0;
        while (i < a.size() && n < aChars) {
            nextChar(a, i);
            ++n;
        }
        a = a.substr(0, i);
    }
    switch (way_) {
        case Way::Bytes:
            return compareBytes(a, b, noCase);
        case Way::Weights:
            return compareWeights(a, b, kAll, noCase);
        case Way::Server:
            return compareOnServer(a, b, noCase);
    }
    return 0;
}

int Collation::compareBytes(std::string_view a, std::string_view b, bool noCase) const {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Case folding here is ASCII only.
        unsigned char x = static_cast<unsigned char>(noCase ? lowerAsciiChar(a[i]) : a[i]);
        unsigned char y = static_cast<unsigned char>(noCase ? lowerAsciiChar(b[i]) : b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    // Without padding, equal leading bytes make the shorter text the smaller.
    if (!padSpace_) return a.size() < b.size() ? -1 : 1;
    // The shorter counts as filled with blanks.
    const bool aLonger = a.size() > b.size();
    std::string_view rest = aLonger ? a.substr(n) : b.substr(n);
    // The first non-blank in the longer tail decides: "ab" against "ab\t" gives 1, since the tab
    // sorts below a blank.
    for (unsigned char c : rest)
        if (c != ' ') return (c > ' ') == aLonger ? 1 : -1;
    return 0;
}

int Collation::compareWeights(std::string_view a, std::string_view b, size_t aChars,
                              bool noCase) const {
    Cursor x(*this, a, aChars, noCase), y(*this, b, kAll, noCase);
    for (;;) {
        uint32_t wa = 0, wb = 0;
        const bool ha = x.next(wa), hb = y.next(wb);
        if (!ha && !hb) return 0;
        if (ha && hb) {
            if (wa != wb) return wa < wb ? -1 : 1;
            continue;
        }
        // Without padding, the text that still has weights is the greater.
        if (!padSpace_) return ha ? 1 : -1;
        // The shorter counts as filled with blanks.
        Cursor& rest = ha ? x : y;
        uint32_t w = ha ? wa : wb;
        // The weight already read is checked before reading on, so it is not lost.
        do {
            if (w != space_) return (w > space_) == ha ? 1 : -1;
        } while (rest.next(w));
        return 0;
    }
}

int Collation::compareOnServer(std::string_view a, std::string_view b, bool noCase) const {
    ConnectionHandle h = conn_.lock();
    if (!canAsk(h)) return compareBytes(a, b, noCase);
    // Each side is sent as utf8mb4 hex converted into the collation's set; ASCII is lowercased
    // first when noCase asks.
    auto side = [&](std::string_view s) {
        std::string t(s);
        if (noCase)
            for (char& c : t) c = lowerAsciiChar(c);
        return "CONVERT(_utf8mb4 X'" + hex(t) + "' USING " + name_.substr(0, name_.find('_')) +
               ") COLLATE " + name_;
    };
    const std::string sql = "SELECT STRCMP(" + side(a) + ", " + side(b) + ")";
    // Any failure on the server falls back to byte comparison.
    if (MYSQLQUERY(h, sql) != 0) return compareBytes(a, b, noCase);
    ResultHandle res = MYSQLSTORERESULT(h);
    RawRow row = fetchRawRow(res);
    if (!row.row || row.isNull(0)) return compareBytes(a, b, noCase);
    std::string_view v = row.at(0);
    // STRCMP answers "-1", "0" or "1"; only the sign is read.
    return v == "0" ? 0 : (v.front() == '-' ? -1 : 1);
}

std::shared_ptr<const Collation> Collation::ofColumn(const ConnectionHandle& h,
                                                     const ResultHandle& hRes, int nCol) {
    // nCol counts from 1; an index out of range gives bytes.
    if (!hRes || nCol < 1 || static_cast<unsigned>(nCol) > mysql_num_fields(hRes->get()))
        return bytes();
    const MYSQL_FIELD* f = mysql_fetch_field_direct(hRes->get(), static_cast<unsigned>(nCol - 1));
    // Character set 63 marks binary data, compared as bytes.
    if (f->charsetnr == 63) return bytes();
    std::string collation;
    if (canAsk(h) && f->org_table && *f->org_table && f->org_name && *f->org_name) {
        // The result names the set it sends, not the column's collation: the table says.
        std::string sql = "SHOW FULL COLUMNS FROM `";
        auto quoted = [](const char* s) {
            std::string out;
            for (; *s; ++s) {
                if (*s == '`') out += '`';
                out += *s;
            }
            return out;
        };
        if (f->db && *f->db) sql += quoted(f->db) + "`.`";
        // Backticks in names are doubled for quoting, and the field name is escaped as a string
        // literal.
        sql += quoted(f->org_table) + "` WHERE Field = '" + MYSQLESCAPE(f->org_name, h) + "'";
        if (MYSQLQUERY(h, sql) == 0) {
            if (ResultHandle res = MYSQLSTORERESULT(h)) {
                RawRow row = fetchRawRow(res);
                // The third column of SHOW FULL COLUMNS holds the collation; it is null for
                // non-text columns.
                if (row.row && !row.isNull(2)) collation = std::string(row.at(2));
            }
        }
    }
    // With no column collation found, the connection's collation is used.
    if (collation.empty() && canAsk(h) && MYSQLQUERY(h, "SELECT @@collation_connection") == 0) {
        if (ResultHandle res = MYSQLSTORERESULT(h)) {
            RawRow row = fetchRawRow(res);
            if (row.row) collation = std::string(row.at(0));
        }
    }
    return collation.empty() ? bytes() : named(h, collation);
}

}  // namespace brovan
