#include "db/export/to_excel.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>

#include "db/binding/field_desc.h"
#include "db/binding/platform.h"
#include "db/query.h"

namespace brovan {

namespace {

std::string userLanguage() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(var); v && *v) return v;
    return "C";
}

std::string columnLetters(int col) {  // from 0
    std::string s;
    for (++col; col > 0; col = (col - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (col - 1) % 26));
    return s;
}

struct Workbook {
    lxw_workbook* wb = nullptr;
    ~Workbook() {
        if (wb) workbook_close(wb);  // only on failure: the temporary file is removed after
    }
};

}  // namespace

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
    return std::nullopt;
}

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
        report(9027, "the export has no file name");
        return false;
    }
    std::vector<Column> cols;
    if (!columns(cols)) return false;
    if (cols.size() > 16384) {
        report(9029, "more columns than a sheet holds (16384)");
        return false;
    }
    TBrovanQry& q = *oQuery;
    const long long rows = q.Eof() ? 0 : q.nRecCount - q.nRecNo + 1;
    const long long first = lAddHeader ? 1 : 0;  // sheet rows from 0
    if (first + rows + (lMakeTotals ? 1 : 0) > 1048576) {
        report(9029, "more rows than a sheet holds (1048576)");
        return false;
    }
    TempFileName temp;
    if (!temp.Reserve(cFileName)) {
        report(9029, temp.Error());
        return false;
    }
    std::string dir = cFileName.substr(0, cFileName.rfind('/') + 1);
    if (dir.empty()) dir = ".";
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = dir.data();  // beside the file, not in a memory-backed /tmp
    Workbook book;
    book.wb = workbook_new_opt(temp.Path().c_str(), &options);
    lxw_worksheet* ws = book.wb ? workbook_add_worksheet(book.wb, nullptr) : nullptr;
    if (!ws) {
        report(9029, cFileName + ": cannot start the workbook");
        return false;
    }
    auto fail = [&](lxw_error e, const std::string& where) {
        report(9029, cFileName + ": " + where + ": " + lxw_strerror(e));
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
    for (size_t i = 0; i < cols.size(); ++i) {
        const FieldDesc& f = *cols[i].desc;
        double width = 0;
        unsigned long chars = displayLength(f);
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
            } else if (wrap) {
                format_set_text_wrap(*p);
            }
        }
        format_set_bottom(last[i], LXW_BORDER_MEDIUM);
        format_set_bold(total[i]);
        worksheet_set_column(ws, static_cast<lxw_col_t>(i), static_cast<lxw_col_t>(i), width,
                             fmt[i]);
    }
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
        const bool lastRow = lMakeTotals && r + 1 == static_cast<lxw_row_t>(first + rows);
        for (size_t i = 0; i < cols.size(); ++i) {
            const Column& c = cols[i];
            const lxw_col_t col = static_cast<lxw_col_t>(i);
            lxw_format* f = lastRow ? last[i] : fmt[i];
            lxw_error e = LXW_NO_ERROR;
            if (q.FieldIsNull(c.pos)) {
                if (lastRow) e = worksheet_write_blank(ws, r, col, f);
            } else {
                const Value& v = q.GetRef(c.name, scratch);
                switch (c.desc->kind) {
                    case 'N': {
                        double d = v.toDouble();
                        sums[i] += d;
                        e = worksheet_write_number(ws, r, col, d, f);
                        break;
                    }
                    case 'L':
                        e = worksheet_write_boolean(ws, r, col, v.toBool(), f);
                        break;
                    case 'D': {
                        Date d = v.toDate();
                        if (d.isEmpty()) {
                            if (lastRow) e = worksheet_write_blank(ws, r, col, f);
                            break;
                        }
                        lxw_datetime dt{
                            d.year(), static_cast<int>(d.month()), static_cast<int>(d.day()), 0, 0,
                            0.0};
                        e = worksheet_write_datetime(ws, r, col, &dt, f);
                        break;
                    }
                    default: {
                        text = v.toText();
                        // The library's padding, not the value's own blanks.
                        size_t keep = q.FieldRaw(c.pos).size();
                        if (text.size() > keep &&
                            text.find_first_not_of(' ', keep) == std::string::npos)
                            text.resize(keep);
                        e = worksheet_write_string(ws, r, col, text.c_str(), f);
                    }
                }
            }
            if (e) return fail(e, "row " + std::to_string(q.RecNo()) + ", column " + c.name);
        }
        fireRow(q.RecNo(), {});
        ++r;
        q.Skip();
    }
    nRow = r;
    nCol = static_cast<int>(cols.size());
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
    worksheet_set_selection(ws, 0, 0, 0, 0);
    fire(bOnEnd);
    lxw_error e = workbook_close(book.wb);
    book.wb = nullptr;
    if (e) return fail(e, "writing the file");
    if (!temp.Commit()) {
        report(9029, temp.Error());
        return false;
    }
    return true;
}

}  // namespace brovan
