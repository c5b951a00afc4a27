"""Reads an exported file with a reader other than ours and prints its cells.

usage: cells.py FORM FILE [OPTION]
  FORM: csv (OPTION: the delimiter; the qualifier is "), xlsx, xlsx-styles, xlsx-types,
        docx, dbf, html

One line per row; each cell is "-" for no value or "=" followed by the hexadecimal UTF-8
bytes of its canonical text: numbers in their shortest form, dates YYYY-MM-DD, logicals
true/false, bytes in hexadecimal. The caller compares the cells value by value.
"""
import csv
import datetime
import decimal
import re
import sys
from html.parser import HTMLParser


def canon(v):
    if v is None:
        return None
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, (float, decimal.Decimal)):
        f = float(v)
        return str(int(f)) if f.is_integer() else repr(f)
    if isinstance(v, datetime.datetime):
        return v.date().isoformat() if v.time() == datetime.time() else v.isoformat(" ")
    if isinstance(v, datetime.date):
        return v.isoformat()
    if isinstance(v, (bytes, bytearray)):
        return bytes(v).hex()
    return str(v)


def emit(rows):
    out = sys.stdout
    for row in rows:
        cells = []
        for v in row:
            c = canon(v)
            cells.append("-" if c is None else "=" + c.encode("utf-8").hex())
        out.write(" ".join(cells) + "\n")


def read_csv(path, delimiter):
    # A byte order mark is not part of the first value.
    with open(path, newline="", encoding="utf-8-sig") as f:
        return list(csv.reader(f, delimiter=delimiter, quotechar='"'))


def unescape_xstring(v):
    """_xHHHH_ stands for a character the file's XML cannot hold (a CR), as spreadsheet
    programs read it."""
    if isinstance(v, str):
        return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), v)
    return v


def read_xlsx(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    return [[unescape_xstring(v) for v in r] for r in wb.active.iter_rows(values_only=True)]


def read_xlsx_styles(path):
    """Row 1: bold and bottom border of each header cell; row 2: number formats of the
    first data row; row 3: horizontal alignment there; row 4: column widths."""
    import openpyxl
    from openpyxl.utils import get_column_letter
    ws = openpyxl.load_workbook(path).active
    header = list(ws.iter_rows(min_row=1, max_row=1))[0]
    data = list(ws.iter_rows(min_row=2, max_row=2))[0]
    return [
        ["%s/%s" % (c.font.b, c.border.bottom.style) for c in header],
        [c.number_format for c in data],
        [c.alignment.horizontal for c in data],
        [int(ws.column_dimensions[get_column_letter(i + 1)].width) for i in range(len(header))],
    ]


def read_xlsx_types(path):
    """Each cell as its type (s string, n number, d date, b boolean, f formula), its number
    format and whether it has a fill."""
    import openpyxl
    ws = openpyxl.load_workbook(path).active
    return [["%s|%s|%s" % ("d" if c.is_date else c.data_type, c.number_format, c.fill.fgColor.rgb
                           if c.fill.fill_type else "-") for c in row]
            for row in ws.iter_rows()]


def read_docx(path):
    import docx
    doc = docx.Document(path)
    return [[cell.text for cell in row.cells] for row in doc.tables[0].rows]


def read_dbf(path):
    import dbfread
    table = dbfread.DBF(path, encoding="utf-8", char_decode_errors="strict")
    rows = [["%s:%s:%d:%d" % (f.name, f.type, f.length, f.decimal_count) for f in table.fields]]
    rows += [list(rec.values()) for rec in table]
    return rows


class Cells(HTMLParser):
    allowed = {"html", "head", "meta", "body", "table", "tr", "td"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.cell = [], None

    def handle_starttag(self, tag, attrs):
        if tag not in self.allowed:
            self.rows.append(["unexpected tag", tag])
        if tag == "tr":
            self.rows.append([])
        elif tag == "td":
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.rows[-1].append(self.cell)
            self.cell = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def read_html(path):
    p = Cells()
    with open(path, encoding="utf-8", newline="") as f:
        p.feed(f.read())
    p.close()
    return p.rows


def main():
    form, path = sys.argv[1], sys.argv[2]
    if form == "csv":
        rows = read_csv(path, sys.argv[3] if len(sys.argv) > 3 else ",")
    else:
        rows = {"xlsx": read_xlsx, "xlsx-styles": read_xlsx_styles,
                "xlsx-types": read_xlsx_types, "docx": read_docx,
                "dbf": read_dbf, "html": read_html}[form](path)
    emit(rows)


if __name__ == "__main__":
    main()
