#!/usr/bin/env bash
# Opens every export form in the office suite (soffice --headless) and compares the values
# it reads with the rows of the table: nothing changed on the way, no text became a live
# formula. Not part of CI (the suite is large); run it by hand after changing an export.
#   scripts/check-office.sh [brovan tool] [scratch folder]
# Needs soffice, python3 and the test server (MIREL_TEST_DB_*, e.g. from a test
# environment). Exits 0 when every form reads back right, 1 otherwise, 77 without the tools.
set -u
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
tool=${1:-$BUILD_DIR/tools/brovan/brovan}
dir=${2:-$(mktemp -d)}
command -v soffice >/dev/null || { echo "no soffice: install libreoffice-calc-nogui" >&2; exit 77; }
[ -x "$tool" ] || { echo "no brovan tool at $tool" >&2; exit 77; }
[ -n "${MIREL_TEST_DB_HOST:-}" ] || { echo "no test server (MIREL_TEST_DB_*)" >&2; exit 77; }
mkdir -p "$dir"
conn=(-h "$MIREL_TEST_DB_HOST" -P "$MIREL_TEST_DB_PORT" -u "$MIREL_TEST_DB_USER" -D brovan_man)
export BROVAN_PASSWORD=$MIREL_TEST_DB_PASSWORD

# Values that have changed on the way before: quotes and delimiters, a line break, formulas
# and a link, more digits than a double keeps, a date before 1900, NULL of every kind.
cat > "$dir/setup.sql" <<'EOF'
DROP TABLE IF EXISTS office_check;
CREATE TABLE office_check (id INT PRIMARY KEY, name VARCHAR(40), note TEXT, amount DECIMAL(40,10), day DATE, at DATETIME, flag TINYINT(1)) DEFAULT CHARSET=utf8mb4;
INSERT INTO office_check VALUES (1, 'it''s, "quoted"', 'line1\nline2', 1234.5, '2024-02-29', '2024-02-29 13:45:07', 1);
INSERT INTO office_check VALUES (2, '=1+1', '=HYPERLINK("http://x.test", "click")', 123456789012345678901234567890.1234567890, '0001-01-01', '1899-12-31 23:59:59', 0);
INSERT INTO office_check VALUES (3, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO office_check VALUES (4, 'émoji 😀', '@SUM(A1)', -0.75, '1999-12-31', NULL, 1);
EOF
"$tool" "${conn[@]}" script "$dir/setup.sql" >/dev/null || { echo "cannot make the table" >&2; exit 1; }
query="SELECT id, name, note, amount, day, at, flag FROM office_check ORDER BY id"
rm -f "$dir"/rows.*
for form in csv xlsx dbf html docx; do
    file=rows.$form
    "$tool" "${conn[@]}" export --format "$form" --query "$query" "$dir/$file" \
        || { echo "export to $form failed" >&2; exit 1; }
done

# Each file opened by the suite and saved as CSV of the cells' contents (UTF-8, every
# text quoted, formulas as their results): what a user of the sheet sees.
out=(--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,true,false,false,false')
convert() {  # file, input filter, name of the result
    mkdir -p "$dir/$3"
    soffice --headless -env:UserInstallation=file://"$dir/profile" --infilter="$2" \
        "${out[@]}" --outdir "$dir/$3" "$dir/$1" >/dev/null 2>&1
}
# The suite reads neither the .cpg file nor an empty language driver byte: it is told
# UTF-8 (76) as a user picks it in its dialog.
convert rows.csv 'Text - txt - csv (StarCalc):44,34,76,1' csv
convert rows.xlsx 'Calc MS Excel 2007 XML' xlsx
convert rows.dbf 'dBase:76' dbf
convert rows.html 'calc_HTML_WebQuery' html
mkdir -p "$dir/docx"
soffice --headless -env:UserInstallation=file://"$dir/profile" --convert-to 'txt:Text (encoded):UTF8' \
    --outdir "$dir/docx" "$dir/rows.docx" >/dev/null 2>&1

/usr/bin/python3 - "$dir" <<'EOF'
import csv, sys
d = sys.argv[1]
# The rows as each form shows them; None is an empty cell.
names = ["id", "name", "note", "amount", "day", "at", "flag"]
# Where the suite's own reading differs from the value, the expected text says so:
BIG = "123456789012345678901234567890.1234567890"
DOUBLE = "1.23456789012346E+029"  # it reads a number from text as a double (15 digits)
shown = {  # CSV and page: values through their picture, formulas behind an apostrophe
    1: ["1", 'it\'s, "quoted"', "line1\nline2", "1234.5", "02/29/2024", "2024-02-29 13:45:07", ".T."],
    2: ["2", "'=1+1", "'=HYPERLINK(\"http://x.test\", \"click\")", DOUBLE, "01/01/0001",
        "1899-12-31 23:59:59", ".F."],
    3: ["3", "", "", "", "", "", ""],
    4: ["4", "émoji 😀", "'@SUM(A1)", "-0.75", "12/31/1999", "", ".T."],
}
page = {k: list(v) for k, v in shown.items()}
page[1][2] = "line1 line2"  # a line break in a page's cell is a blank to the suite
sheet = {  # xlsx: typed cells; what a cell cannot hold as its type is a text with all digits
    1: ["1", 'it\'s, "quoted"', "line1\nline2", "1234.5", "02/29/2024", "02/29/2024 13:45:07", "TRUE"],
    2: ["2", "=1+1", "=HYPERLINK(\"http://x.test\", \"click\")", BIG, "0001-01-01", "1899-12-31 23:59:59",
        "FALSE"],
    3: ["3", "", "", "", "", "", ""],
    4: ["4", "émoji 😀", "@SUM(A1)", "-0.75", "12/31/1999", "", "TRUE"],
}
dbf_names = ["id,N,11,0", "name,C,161", "note,M", "amount,N,42,10", "day,D", "at,C,20", "flag,L"]
dbf = {  # DBF: no date-time field
    1: ["1", 'it\'s, "quoted"', "line1\nline2", "1234.5", "02/29/2024", "2024-02-29 13:45:07", "TRUE"],
    # Day 1 of year 1 shows in the suite's own calendar.
    2: ["2", "'=1+1", "'=HYPERLINK(\"http://x.test\", \"click\")", DOUBLE, "01/03/0001",
        "1899-12-31 23:59:59", "FALSE"],
    3: ["3", "", "", "", "", "", "FALSE"],  # it shows the unknown logical "?" as FALSE
    4: ["4", "émoji 😀", "'@SUM(A1)", "-0.75", "12/31/1999", "", "TRUE"],
}
docx = ["1", 'it\'s, "quoted"', "line1\nline2", "1234.5000000000", "02/29/2024", "2024-02-29 13:45:07", ".T.",
        "2", "=1+1", "=HYPERLINK(\"http://x.test\", \"click\")", BIG, "01/01/0001", "1899-12-31 23:59:59",
        ".F.", "3", "4", "émoji 😀", "@SUM(A1)", "-0.7500000000", "12/31/1999", ".T."]

def rows_of(path):
    try:
        with open(path, newline="", encoding="utf-8-sig") as f:
            return [[c.replace("\r\n", "\n") for c in r] for r in csv.reader(f)]
    except OSError as e:
        return [["cannot read: %s" % e]]

failures = 0
def check(form, got, expected, header=names):
    global failures
    want = [header] + [expected[k] for k in sorted(expected)]
    bad = []
    for i in range(max(len(got), len(want))):
        g = got[i] if i < len(got) else None
        w = want[i] if i < len(want) else None
        if g != w:
            bad.append("  row %d\n    read:     %r\n    expected: %r" % (i + 1, g, w))
    print("%-5s %s" % (form, "ok" if not bad else "DIFFERS"))
    for b in bad:
        print(b)
    failures += bool(bad)

check("csv", rows_of(d + "/csv/rows.csv"), shown)
check("html", rows_of(d + "/html/rows.csv"), page)
check("xlsx", rows_of(d + "/xlsx/rows.csv"), sheet)
check("dbf", rows_of(d + "/dbf/rows.csv"), dbf, dbf_names)
# The document: the values in order, as they are (a document runs no formulas).
with open(d + "/docx/rows.txt", encoding="utf-8-sig") as f:
    text = f.read()
pos, missing = 0, []
for v in docx:
    at = text.find(v, pos)
    if at < 0:
        missing.append(v)
    else:
        pos = at + len(v)
print("%-5s %s" % ("docx", "ok" if not missing else "MISSING %r" % missing))
failures += bool(missing)
sys.exit(1 if failures else 0)
EOF
