/*
 * Writes the query's rows, from the current record to the end, as one sheet of an .xlsx workbook
 * through libxlsxwriter in constant-memory mode. The workbook is built in a temporary file from
 * AtomicFile and is put under the target's name only after workbook_close succeeds and Commit
 * runs. Each column gets three formats chosen from its field kind: plain, bordered for the last
 * data row, and bold for totals. Numbers, dates, logicals and texts are turned into cells by the
 * helpers above Export. An optional bold header row comes first, and an optional totals row comes
 * last, holding SUM formulas with their sums already worked out.
 */
#include "db/export/to_excel.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "db/binding/field_desc.h"
#include "db/internal/export_writers.h"
#include "db/platform.h"
#include "db/query.h"

namespace brovan {

namespace {

// The first variable set to a non-empty value wins, in this order. "C" when none is set, which
// LanguageWords maps to the English words.
std::string userLanguage() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "C";
}

// Bijective base 26 over a 1-based number. Column 25 becomes 26, giving "Z". Column 26 becomes 27:
// (27-1)%26 gives 'A', then col is 26/26 = 1, giving another 'A', so "AA".
std::string columnLetters(int col) {  // from 0
    std::string s;
    for (++col; col > 0; col = (col - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
    return s;
}

// The most UTF-16 units a cell's text holds.
constexpr size_t kCellChars = 32767;

// Digits from the first to the last that is not zero: beyond 15 a double cannot keep them.
size_t significantDigits(std::string_view raw) {
    // Leading and trailing zeros and the point are not counted. "0.00123400" starts at '1' and
    // ends at '4', so it has 4 digits. "1000" has 1.
    size_t first = raw.find_first_of("123456789");
    if (first == std::string_view::npos) return 0;
    size_t last = raw.find_last_of("123456789");
    size_t n = 0;
    for (size_t i = first; i <= last; ++i) n += raw[i] >= '0' && raw[i] <= '9';
    return n;
}

// A number column whose values may hold more digits than a double: exact numbers.
bool exactDigits(const FieldDesc& f) {
    return f.type == 0 || f.type == 246 || f.type == 8;  // DECIMAL, NEWDECIMAL, BIGINT
}

// Returns ~0u when any of the n places is past the end or is not a digit. With n at most 4, the
// value cannot overflow.
unsigned digitsAt(std::string_view s, size_t at, size_t n) {
    unsigned v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return ~0u;
        v = v * 10 + static_cast<unsigned>(s[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD[ HH:MM:SS[.ffffff]]" as a cell date-time; false when a sheet cannot hold it
// as one: before 1900 (the sheet's first day), a zero date, or finer than milliseconds.
bool sheetDateTime(std::string_view raw, lxw_datetime& dt) {
    // Fixed places: year at 0-3, month at 5-6, day at 8-9. The separators between them are not
    // checked.
    unsigned y = digitsAt(raw, 0, 4), mo = digitsAt(raw, 5, 2), d = digitsAt(raw, 8, 2);
    if (y == ~0u || mo == ~0u || d == ~0u || y < 1900 || mo < 1 || mo > 12 || d < 1 || d > 31)
        return false;
    dt = {static_cast<int>(y), static_cast<int>(mo), static_cast<int>(d), 0, 0, 0.0};
    // Ten characters or fewer is a date with no time of day.
    if (raw.size() <= 10) return true;
    unsigned h = digitsAt(raw, 11, 2), mi = digitsAt(raw, 14, 2), sec = digitsAt(raw, 17, 2);
    if (h == ~0u || mi == ~0u || sec == ~0u) return false;
    dt.hour = static_cast<int>(h);
    dt.min = static_cast<int>(mi);
    dt.sec = sec;
    // The fraction starts after the point at 19. "...:45.123000" gives 45.123 seconds.
    // "...:45.1234" returns false, and the value is written as text.
    if (raw.size() > 20) {
        std::string_view frac = raw.substr(20);
        if (frac.size() > 3 && frac.find_first_not_of('0', 3) != std::string_view::npos)
            return false;
        double scale = 0.1;
        for (char c : frac.substr(0, 3)) {
            dt.sec += (c - '0') * scale;
            scale /= 10;
        }
    }
    return true;
}

// A text as a cell holds it: "_xHHHH_" is how the file writes a character XML cannot hold
// (the writer does so for control characters), so a zero byte becomes "_x0000_" and a
// text that looks like such an escape gets its "_" escaped. Then cut to the cell's limit;
// true when it was cut.
bool cellText(std::string_view in, std::string& out) {
    // Fast path: with no zero byte and no "_x", the text is copied unchanged.
    out.clear();
    auto hex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    };
    if (in.find('\0') == std::string_view::npos && in.find("_x") == std::string_view::npos) {
        out.assign(in);
    } else {
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i] == '\0') {
                out += "_x0000_";
            } else if (in[i] == '_' && i + 6 < in.size() && in[i + 1] == 'x' && hex(in[i + 2]) &&
                       hex(in[i + 3]) && hex(in[i + 4]) && hex(in[i + 5]) && in[i + 6] == '_') {
                out += "_x005F_";
            } else {
                out += in[i];
            }
        }
    }
    // A UTF-8 text never has more UTF-16 units than bytes. So a text of at most kCellChars bytes
    // fits without counting.
    if (out.size() <= kCellChars) return false;
    // Count UTF-16 units: four-byte characters take two.
    size_t units = 0, at = 0;
    while (at < out.size()) {
        unsigned char c = static_cast<unsigned char>(out[at]);
        // The character's byte length is read from its lead byte. Only four-byte characters need a
        // surrogate pair.
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        size_t u = len == 4 ? 2 : 1;
        if (units + u > kCellChars) break;
        units += u;
        at += len;
    }
    // Every character fitted within the limit, so nothing is cut.
    if (at >= out.size()) return false;
    // Never inside an escape.
    size_t mark = out.rfind("_x", at);
    // If an escape starts less than seven bytes before the cut, the cut moves to its start. An
    // escape ending exactly at the cut is kept.
    if (mark != std::string::npos && mark + 7 > at) at = mark;
    out.resize(at);
    return true;
}

// Closes the workbook on early returns. Export sets wb to null after its own workbook_close, so
// the close never happens twice.
struct Workbook {
    lxw_workbook* wb = nullptr;
    ~Workbook() {
        if (wb) workbook_close(wb);  // only on failure: the temporary file is removed after
    }
};

}  // namespace

// The language code is the part before '_', '.' or '@'. "de_DE.UTF-8" gives "de", so SUMME(, WAHR
// and FALSCH. An unknown code empties all three outputs and returns false.
bool TBrovanToExcel::LanguageWords(std::string_view lang, std::string& sum, std::string& t,
                                   std::string& f) {
    struct Words {
        const char* code;
        const char* sum;
        const char* t;
        const char* f;
    };
    static const Words kWords[] = {{"en", "SUM(", "TRUE", "FALSE"},
                                   {"es", "SUMA(", "VERDADERO", "FALSO"},
                                   {"it", "SOMMA(", "VERO", "FALSO"},
                                   {"de", "SUMME(", "WAHR", "FALSCH"},
                                   {"fr", "SOMME(", "VRAI", "FAUX"},
                                   {"pt", "SOMA(", "VERDADEIRO", "FALSO"},
                                   // The default locale's texts are English.
                                   {"c", "SUM(", "TRUE", "FALSE"},
                                   {"posix", "SUM(", "TRUE", "FALSE"}};
    std::string code = lowerAscii(std::string(lang.substr(0, lang.find_first_of("_.@"))));
    for (const Words& w : kWords)
        if (code == w.code) {
            sum = w.sum;
            t = w.t;
            f = w.f;
            return true;
        }
    sum.clear();
    t.clear();
    f.clear();
    return false;
}

// A picture is grouped if it holds ',' or the locale's thousands separator. The decimals are the
// 9s after the point. "999,999.99" gives "#,##0.00". A point with no 9 after it gives two
// decimals. With no picture, 3 decimals give "0.000".
std::string TBrovanToExcel::NumberFormat(std::string_view picture, unsigned decimals) {
    const std::string thousands = GETTHOUSANDSEP();
    const std::string point = GETDECIMALSEP();
    if (picture.empty()) {
        // Without a picture the column's own decimals show; a floating column shows all.
        if (decimals >= 31) return "General";
        return decimals ? "0." + std::string(decimals, '0') : "0";
    }
    bool grouped = picture.find(',') != std::string_view::npos ||
                   (!thousands.empty() && picture.find(thousands) != std::string_view::npos);
    size_t at = picture.find('.');
    if (at == std::string_view::npos && !point.empty()) at = picture.find(point);
    std::string format = grouped ? "#,##0" : "0";
    if (at != std::string_view::npos) {
        size_t n = 0;
        while (at + 1 + n < picture.size() && picture[at + 1 + n] == '9') ++n;
        format += "." + std::string(n ? n : 2, '0');
    }
    return format;  // the file's format codes always use "," and "."
}

// Reads runs of one letter, ignoring ASCII case, and puts the configured parts in place of y, m
// and d runs. A year run of one or two letters takes the first two characters of cxyearformat. Any
// other run is copied as it is. A picture holding "@E" means day first.
std::string TBrovanToExcel::DateFormat(std::string_view picture) const {
    std::string p = picture.find("@E") != std::string_view::npos ? "DD/MM/YYYY"
                    : picture.empty()                            ? "MM/DD/YYYY"
                                                                 : std::string(picture);
    std::string out;
    for (size_t i = 0; i < p.size();) {
        char c = static_cast<char>(p[i] | 0x20);
        size_t n = 1;
        while (i + n < p.size() && static_cast<char>(p[i + n] | 0x20) == c) ++n;
        if (c == 'y')
            out += n <= 2 ? std::string(cxyearformat, 0, 2) : cxyearformat;
        else if (c == 'm')
            out += cxmonthformat;
        else if (c == 'd')
            out += cxdayformat;
        else
            out.append(p, i, n);
        i += n;
    }
    return out;
}

// Header on by default. The words for sum, true and false come from the user's locale variables.
std::shared_ptr<TBrovanToExcel> TBrovanToExcel::New(TBrovanExport& oMain) {
    std::shared_ptr<TBrovanToExcel> w(new TBrovanToExcel);
    w->takeSettingsFrom(oMain);
    w->nType = Excel;
    w->lAddHeader = true;
    LanguageWords(userLanguage(), w->cxlSum, w->cxlTrue, w->cxlFalse);
    return w;
}

std::optional<Value> TBrovanToExcel::getOwn(std::string_view n) const {
    if (sameName(n, "lMakeTotals")) return Value(lMakeTotals);
    if (sameName(n, "lOpened")) return Value(lOpened);
    if (sameName(n, "nRow")) return Value(nRow);
    if (sameName(n, "nCol")) return Value(nCol);
    if (sameName(n, "cxlSum")) return Value(cxlSum);
    if (sameName(n, "cxlTrue")) return Value(cxlTrue);
    if (sameName(n, "cxlFalse")) return Value(cxlFalse);
    if (sameName(n, "cxyearformat")) return Value(cxyearformat);
    if (sameName(n, "cxmonthformat")) return Value(cxmonthformat);
    if (sameName(n, "cxdayformat")) return Value(cxdayformat);
    // Each cut cell's place, joined with "; ", or the empty text when nothing was cut.
    if (sameName(n, "cTruncated")) {
        std::string all;
        for (const std::string& t : aTruncated) all += (all.empty() ? "" : "; ") + t;
        return Value(all);
    }
    return std::nullopt;
}

// The date parts are stored in ASCII lower case, which is how DateFormat's letter runs compare
// them.
bool TBrovanToExcel::setOwn(std::string_view n, const Value& v) {
    if (sameName(n, "lMakeTotals"))
        lMakeTotals = settingLogical(v);
    else if (sameName(n, "cxlSum"))
        cxlSum = settingText(v);
    else if (sameName(n, "cxlTrue"))
        cxlTrue = settingText(v);
    else if (sameName(n, "cxlFalse"))
        cxlFalse = settingText(v);
    else if (sameName(n, "cxyearformat"))
        cxyearformat = lowerAscii(settingText(v));
    else if (sameName(n, "cxmonthformat"))
        cxmonthformat = lowerAscii(settingText(v));
    else if (sameName(n, "cxdayformat"))
        cxdayformat = lowerAscii(settingText(v));
    else
        return false;
    return true;
}

std::vector<std::string> TBrovanToExcel::ownNames() const {
    return {"lMakeTotals",  "cxlSum",        "cxlTrue",    "cxlFalse",
            "cxyearformat", "cxmonthformat", "cxdayformat"};
}

bool TBrovanToExcel::Export() {
    if (!oQuery) return false;
    if (cFileName.empty()) {
        report(kExportNameError, "the export has no file name");
        return false;
    }
    std::vector<Column> cols;
    if (!columns(cols)) return false;
    // 16384 is the most columns a sheet holds.
    if (cols.size() > 16384) {
        report(kSpreadsheetError, "more columns than a sheet holds (16384)");
        return false;
    }
    TBrovanQry& q = *oQuery;
    // Rows still to come, counted from the current record. With nRecCount 10 and nRecNo 4, that is
    // 7 rows.
    const long long rows = q.Eof() ? 0 : q.nRecCount - q.nRecNo + 1;
    const long long first = lAddHeader ? 1 : 0;  // sheet rows from 0
    // The header row, the data rows and the totals row must together fit in 1048576 rows.
    if (first + rows + (lMakeTotals ? 1 : 0) > 1048576) {
        report(kSpreadsheetError, "more rows than a sheet holds (1048576)");
        return false;
    }
    AtomicFile temp;
    if (!temp.OpenByName(cFileName)) {
        report(kSpreadsheetError, temp.Error());
        return false;
    }
    // Where the workbook is made: beside a regular file, else in the temporary folder (never
    // beside a device or in the folder of a FIFO).
    std::string dir = temp.Path().substr(0, temp.Path().rfind('/') + 1);
    if (dir.empty()) dir = ".";
    lxw_workbook_options options{};
    // Constant memory writes each row once, in rising row order. The loop below and the totals row
    // after it keep that order.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = dir.data();  // not in a memory-backed /tmp when the file is elsewhere
    Workbook book;
    book.wb = workbook_new_opt(temp.Path().c_str(), &options);
    lxw_worksheet* ws = book.wb ? workbook_add_worksheet(book.wb, nullptr) : nullptr;
    if (!ws) {
        report(kSpreadsheetError, cFileName + ": cannot start the workbook");
        return false;
    }
    auto fail = [&](lxw_error e, const std::string& where) {
        report(kSpreadsheetError, cFileName + ": " + where + ": " + lxw_strerror(e));
        return false;
    };
    fire(bOnStart);
    lxw_workbook* wb = book.wb;
    lxw_format* header = workbook_add_format(wb);
    format_set_bold(header);
    format_set_bottom(header, LXW_BORDER_MEDIUM);
    lxw_format* totals = workbook_add_format(wb);
    format_set_bold(totals);
    // Per column: its format, and the same with the border under the last data row.
    std::vector<lxw_format*> fmt(cols.size()), last(cols.size()), total(cols.size());
    // Date-times (TIMESTAMP 7, DATETIME 12) are dates with the time of day.
    auto isDateTime = [](const FieldDesc& f) { return f.type == 7 || f.type == 12; };
    for (size_t i = 0; i < cols.size(); ++i) {
        const FieldDesc& f = *cols[i].desc;
        double width = 0;
        unsigned long chars = displayLength(f);
        // Memos and columns wider than 254 characters wrap at width 254. Others take the name's
        // length or the display length plus 2, whichever is more.
        bool wrap = f.kind == 'M' || chars > 254;
        if (!wrap)
            width = static_cast<double>(std::max<unsigned long>(cols[i].name.size(), chars + 2));
        else
            width = 254;
        for (lxw_format** p : {&fmt[i], &last[i], &total[i]}) {
            *p = workbook_add_format(wb);
            if (f.kind == 'N') {
                format_set_num_format(*p, NumberFormat(cols[i].picture, f.decimals).c_str());
                format_set_align(*p, LXW_ALIGN_RIGHT);
            } else if (f.kind == 'D') {
                format_set_num_format(*p, DateFormat(cols[i].picture).c_str());
                format_set_align(*p, LXW_ALIGN_RIGHT);
            } else if (isDateTime(f)) {
                // Fractional-second columns show milliseconds, the finest that sheetDateTime
                // keeps.
                std::string seconds = f.decimals > 0 && f.decimals < 31 ? ":ss.000" : ":ss";
                format_set_num_format(*p, (DateFormat({}) + " hh:mm" + seconds).c_str());
                format_set_align(*p, LXW_ALIGN_RIGHT);
            } else if (wrap) {
                format_set_text_wrap(*p);
            }
        }
        format_set_bottom(last[i], LXW_BORDER_MEDIUM);
        format_set_bold(total[i]);
        worksheet_set_column(ws, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), width,
                             fmt[i]);
    }
    // A text cut to the cell's limit shows on a red ground.
    lxw_format* cut = workbook_add_format(wb);
    format_set_bg_color(cut, 0xFFC7CE);
    format_set_text_wrap(cut);
    aTruncated.clear();
    // Row 0 holds the column names when the header is on. Data then starts at row 1.
    if (lAddHeader)
        for (size_t i = 0; i < cols.size(); ++i)
            if (lxw_error e = worksheet_write_string(ws, 0, static_cast<lxw_col_t>(i),
                                                     cols[i].name.c_str(), header))
                return fail(e, "header");
    std::vector<double> sums(cols.size(), 0.0);
    lxw_row_t r = static_cast<lxw_row_t>(first);
    Value scratch;
    std::string text;
    while (!q.Eof()) {
        // Only with totals does the row above them get bordered formats. With first 1 and 7 rows,
        // that is row 7, where r+1 equals 8.
        const bool lastRow = lMakeTotals && r + 1 == static_cast<lxw_row_t>(first + rows);
        for (size_t i = 0; i < cols.size(); ++i) {
            const Column& c = cols[i];
            const FieldDesc& fd = *c.desc;
            const lxw_col_t col = static_cast<lxw_col_t>(i);
            lxw_format* f = lastRow ? last[i] : fmt[i];
            lxw_error e = LXW_NO_ERROR;
            // NULL leaves no cell. On the bordered row, a blank cell still carries the border.
            if (q.FieldIsNull(c.pos)) {
                if (lastRow) e = worksheet_write_blank(ws, r, col, f);
                if (e) return fail(e, "row " + std::to_string(q.RecNo()) + ", column " + c.name);
                continue;
            }
            const std::string_view raw = q.FieldRaw(c.pos);
            // Dates and date-times a sheet cannot hold as dates (before 1900) stay texts
            // as the server wrote them.
            auto asText = [&] {
                text.assign(raw);
                return worksheet_write_string(ws, r, col, text.c_str(), f);
            };
            // Exact types with more than 15 significant digits go as text, so they are left out of
            // the sums.
            if (fd.kind == 'N' && exactDigits(fd) && significantDigits(raw) > 15) {
                e = asText();  // more digits than a number cell keeps
            } else if (fd.kind == 'N' && fd.type != kBitType) {
                double d = 0;
                std::from_chars(raw.data(), raw.data() + raw.size(), d);
                sums[i] += d;
                e = worksheet_write_number(ws, r, col, d, f);
            } else if (fd.kind == 'D' || isDateTime(fd)) {
                lxw_datetime dt;
                if (sheetDateTime(raw, dt))
                    e = worksheet_write_datetime(ws, r, col, &dt, f);
                else if (raw.find_first_not_of("0-: .") == std::string_view::npos)
                    e = lastRow ? worksheet_write_blank(ws, r, col, f) : LXW_NO_ERROR;  // zero
                else
                    e = asText();
            } else if (fd.kind == 'N' || fd.kind == 'L') {
                const Value& v = q.GetRef(c.name, scratch);
                if (fd.kind == 'L') {
                    e = worksheet_write_boolean(ws, r, col, v.toBool(), f);
                } else {
                    double d = v.toDouble();
                    sums[i] += d;
                    e = worksheet_write_number(ws, r, col, d, f);
                }
            } else {
                // Texts as stored, not padded; bytes as the library shows them.
                bool cutHere = fd.binary ? cellText(q.GetRef(c.name, scratch).toText(), text)
                                         : cellText(raw, text);
                if (cutHere)
                    aTruncated.push_back("row " + std::to_string(q.RecNo()) + ", column " + c.name);
                e = worksheet_write_string(ws, r, col, text.c_str(), cutHere ? cut : f);
            }
            if (e) return fail(e, "row " + std::to_string(q.RecNo()) + ", column " + c.name);
        }
        fireRow(q.RecNo(), {});
        ++r;
        q.Skip();
    }
    nRow = r;
    nCol = static_cast<int>(cols.size());
    // The formula's 1-based rows span the data. With a header and 7 rows, that is SUM(A2:A8).
    // sums[i] is stored as the cached result that readers show.
    if (lMakeTotals && rows > 0) {
        for (size_t i = 0; i < cols.size(); ++i) {
            lxw_error e;
            if (cols[i].desc->kind == 'N') {
                std::string l = columnLetters(static_cast<int>(i));
                std::string formula = "=SUM(" + l + std::to_string(first + 1) + ":" + l +
                                      std::to_string(first + rows) + ")";
                e = worksheet_write_formula_num(ws, r, static_cast<lxw_col_t>(i), formula.c_str(),
                                                total[i], sums[i]);
            } else {
                e = worksheet_write_blank(ws, r, static_cast<lxw_col_t>(i), totals);
            }
            if (e) return fail(e, "totals");
        }
        nRow = r + 1;
    }
    // Opens the sheet at its first cell.
    worksheet_set_selection(ws, 0, 0, 0, 0);
    fire(bOnEnd);
    // The file is written only by this close. Setting wb to null stops the Workbook destructor
    // from closing again, and Commit then puts the finished file under its name.
    lxw_error e = workbook_close(book.wb);
    book.wb = nullptr;
    if (e) return fail(e, "writing the file");
    if (!temp.Commit()) {
        report(kSpreadsheetError, temp.Error());
        return false;
    }
    return true;
}

}  // namespace brovan
