#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "db/dbf/dbf_aliases.h"
#include "db/export/exports.h"
#include "db/platform.h"
#include "db/switches.h"
#include "test_server.h"

using namespace brovan;
namespace fs = std::filesystem;

namespace {

using Cell = std::optional<std::string>;
using Rows = std::vector<std::vector<Cell>>;

Cell S(const char* s) {
    return std::string(s);
}
const Cell kNone;

std::string fromHex(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The cells of an exported file as the reader script (another program than ours) sees them.
Rows readCells(const std::string& form, const std::string& file, const std::string& option = {}) {
    std::string cmd = "/usr/bin/python3 " MIREL_READERS_DIR "/cells.py " + form + " '" + file +
                      "'" + (option.empty() ? "" : " '" + option + "'") + " 2>&1";
    Rows rows;
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return rows;
    std::string out;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    int status = pclose(p);
    EXPECT_EQ(status, 0) << out;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<Cell> row;
        std::istringstream cells(line);
        for (std::string c; cells >> c;)
            row.push_back(c == "-" ? kNone : Cell(fromHex(c.substr(1))));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string slurp(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kLong = [] {
    std::string s;
    for (int i = 0; i < 400; ++i) s += "long text ";
    return s;
}();

}  // namespace

// Rows that are awkward in every form: quotes and delimiters, CR LF, markup, emoji,
// decimals, NULL beside the empty text, dates, logicals, a long text and bytes.
class ExportTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
        B_SETPADRIGHT(false);
        makeTable("t_export",
                  "idx INT NOT NULL PRIMARY KEY, subject VARCHAR(40), texto TEXT, "
                  "amount DECIMAL(10,2), dstart DATE, done TINYINT(1), payload VARBINARY(8)");
        ASSERT_TRUE(srv->Execute(
            "INSERT INTO t_export VALUES "
            "(1, 'He said \"hi\"; ok, fine', 'line1\\r\\nline2 <b>&amp;</b>', 1234.50, "
            "'2024-02-29', 1, 0x00FF27),"
            "(2, 'a < b & c > d ''q''', 'emoji \xF0\x9F\x98\x80 and\ttab', -0.75, NULL, 0, NULL),"
            "(3, NULL, REPEAT('long text ', 400), NULL, '1999-12-31', NULL, ''),"
            "(4, '', '', 0, '2000-01-01', 1, 'a\\\\b''c')"));
        dir = fs::temp_directory_path() / ("brovan_export_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        B_SETPADRIGHT(true);
        if (!dir.empty()) {
            fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
            fs::remove_all(dir);
        }
        DbTest::TearDown();
    }

    std::shared_ptr<TBrovanQry> rows(const std::string& where = {}) {
        return srv->Query("SELECT idx, subject, texto, amount, dstart, done FROM t_export" + where +
                          " ORDER BY idx");
    }
    std::string path(const std::string& name) const { return (dir / name).string(); }
    // Files in the folder besides the ones named: leftovers of a failed export.
    std::vector<std::string> filesIn(const fs::path& d) const {
        std::vector<std::string> out;
        if (fs::exists(d))
            for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename());
        return out;
    }

    fs::path dir;
};

// The values as CLIP2STR shows them: the text, page and document forms. SQL NULL is empty,
// never 0, .F. or an empty date.
const Rows kShown = {
    {S("1"), S("He said \"hi\"; ok, fine"), S("line1\r\nline2 <b>&amp;</b>"), S("1234.50"),
     S("02/29/2024"), S(".T.")},
    {S("2"), S("a < b & c > d 'q'"), S("emoji \xF0\x9F\x98\x80 and\ttab"), S("-0.75"), S(""),
     S(".F.")},
    {S("3"), S(""), S(kLong.c_str()), S(""), S("12/31/1999"), S("")},
    {S("4"), S(""), S(""), S("0.00"), S("01/01/2000"), S(".T.")},
};
const std::vector<Cell> kHeader = {S("idx"),    S("subject"), S("texto"),
                                   S("amount"), S("dstart"),  S("done")};

// A target ending in .csv, or the form asked for as "csv", is RFC 4180: a header of the
// whole names, "," with quotes only where needed, CR LF, no padding, a byte order mark.
TEST_F(ExportTest, CsvIsRfc4180AndReadsBackInACsvReader) {
    B_SETPADRIGHT(true);  // the library's padding never reaches the file
    auto q = rows();
    ASSERT_TRUE(q->Export(TBrovanExport::Text, path("citas.csv"))->Start());
    Rows expected = {kHeader};
    expected.insert(expected.end(), kShown.begin(), kShown.end());
    EXPECT_EQ(readCells("csv", path("citas.csv"), ","), expected);
    const std::string csv = slurp(path("citas.csv"));
    const std::string head =
        "\xEF\xBB\xBFidx,subject,texto,amount,dstart,done\r\n1,\"He said \"\"hi\"\"; ok";
    EXPECT_EQ(csv.substr(0, head.size()), head);
    EXPECT_NE(csv.find("\r\n4,,,0.00,01/01/2000,.T.\r\n"), std::string::npos);
    EXPECT_TRUE(q->Eof());

    // By name, whatever the file is called; the byte order mark can be left out.
    q->GoTop();
    auto exp = TBrovanExport::New("CSV", q, path("citas.txt"));
    (*exp)["lByteOrderMark"] = false;
    ASSERT_TRUE(exp->Start());
    EXPECT_EQ(slurp(path("citas.txt")), csv.substr(3));

    // Appended rows get no second byte order mark.
    q->GoBottom();
    auto more = q->Export(TBrovanExport::Text, path("citas.csv"));
    (*more)["lAppend"] = true;
    more->lAddHeader = false;
    ASSERT_TRUE(more->Start());
    EXPECT_EQ(slurp(path("citas.csv")), csv + "4,,,0.00,01/01/2000,.T.\r\n");
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExportTest, TextDefaultsPadAndJoinWithSemicolons) {
    B_SETPADRIGHT(true);
    makeTable("t_pad", "n INT, name VARCHAR(6) CHARACTER SET latin1, flag TINYINT(1)");
    ASSERT_TRUE(srv->Execute("INSERT INTO t_pad VALUES (1, 'x', 1), (22, 'yz', NULL)"));
    auto q = srv->Query("SELECT n, name FROM t_pad ORDER BY n");
    ASSERT_TRUE(q->Export(TBrovanExport::Text, path("pad.txt"))->Start());
    EXPECT_EQ(slurp(path("pad.txt")), "1;x     \r\n22;yz    \r\n");

    // Appending adds after what is there; the header pads names to the length and never
    // cuts them; NULL is written empty.
    q = srv->Query("SELECT n, name, flag FROM t_pad ORDER BY n");
    auto exp = TBrovanExport::New("text", q, path("pad.txt"));
    (*exp)["lAppend"] = true;
    (*exp)["lAddHeader"] = true;
    (*exp)["cRowDelimiter"] = "\n";
    ASSERT_TRUE(exp->Start());
    EXPECT_EQ(slurp(path("pad.txt")),
              "1;x     \r\n22;yz    \r\nn          ;name  ;flag\n1;x     ;.T.\n22;yz    ;\n");
    EXPECT_TRUE(reported.empty());
}

// Each form starts at the current row: from the last row only that row is written.
TEST_F(ExportTest, ExportFromTheLastRowWritesThatRow) {
    struct Case {
        int type;
        const char* file;
        const char* form;
    };
    for (const Case& c : {Case{TBrovanExport::Text, "last.csv", "csv"},
                          Case{TBrovanExport::Html, "last.html", "html"},
                          Case{TBrovanExport::Word, "last.docx", "docx"},
                          Case{TBrovanExport::Dbf, "last.dbf", "dbf"},
                          Case{TBrovanExport::Excel, "last.xlsx", "xlsx"}}) {
        SCOPED_TRACE(c.file);
        auto q = rows();
        q->GoBottom();
        ASSERT_TRUE(q->Export(c.type, path(c.file))->Start());
        Rows got = readCells(c.form, path(c.file), ",");
        // A header row of the names (the field list for DBF), then the row.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got.back()[0], S("4"));
        EXPECT_TRUE(q->Eof());
        EXPECT_EQ(q->RecNo(), 4);
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExportTest, HtmlEscapesValuesAndNames) {
    makeTable("t_markup", "`<i>` VARCHAR(40)");
    ASSERT_TRUE(srv->Execute("INSERT INTO t_markup VALUES ('<script>alert(1)</script>')"));
    auto q = rows();
    ASSERT_TRUE(q->Export(TBrovanExport::Html, path("citas.html"))->Start());
    Rows expected = {kHeader};
    expected.insert(expected.end(), kShown.begin(), kShown.end());
    EXPECT_EQ(readCells("html", path("citas.html")), expected);

    auto m = srv->Query("SELECT * FROM t_markup");
    ASSERT_TRUE(m->Export(TBrovanExport::Html, path("markup.htm"))->Start());
    Rows markup = {{S("<i>")}, {S("<script>alert(1)</script>")}};
    EXPECT_EQ(readCells("html", path("markup.htm")), markup);  // no tag but the table's
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExportTest, DocumentTableHoldsTheValues) {
    auto q = rows();
    auto exp = q->Export(TBrovanExport::Word, path("citas.docx"));
    ASSERT_TRUE(exp->Start());
    Rows expected = {kHeader};
    for (auto row : kShown) {
        // A line break in a cell reads back as "\n".
        if (row[2]->find("\r\n") != std::string::npos) row[2] = S("line1\nline2 <b>&amp;</b>");
        expected.push_back(row);
    }
    EXPECT_EQ(readCells("docx", path("citas.docx")), expected);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExportTest, SpreadsheetHasTypedCellsFormatsAndTotals) {
    auto q = rows();
    auto exp = q->Export(TBrovanExport::Excel, path("citas.xlsx"), {}, {"", "", "", "9,999.99"});
    (*exp)["lMakeTotals"] = true;
    ASSERT_TRUE(exp->Start());
    const Rows expected = {
        kHeader,
        {S("1"), S("He said \"hi\"; ok, fine"), S("line1\r\nline2 <b>&amp;</b>"), S("1234.5"),
         S("2024-02-29"), S("true")},
        {S("2"), S("a < b & c > d 'q'"), S("emoji \xF0\x9F\x98\x80 and\ttab"), S("-0.75"), kNone,
         S("false")},
        {S("3"), kNone, S(kLong.c_str()), kNone, S("1999-12-31"), kNone},
        {S("4"), kNone, kNone, S("0"), S("2000-01-01"), S("true")},
        {S("=SUM(A2:A5)"), kNone, kNone, S("=SUM(D2:D5)"), kNone, kNone},
    };
    EXPECT_EQ(readCells("xlsx", path("citas.xlsx")), expected);
    const Rows styles = {
        std::vector<Cell>(6, S("True/medium")),
        {S("0"), S("General"), S("General"), S("#,##0.00"), S("mm/dd/yyyy"), S("General")},
        {S("right"), kNone, kNone, S("right"), S("right"), kNone},
        // The name or the length + 2, in characters; long texts 254 wide.
        {S("13"), S("42"), S("254"), S("14"), S("12"), S("4")},
    };
    EXPECT_EQ(readCells("xlsx-styles", path("citas.xlsx")), styles);
    EXPECT_EQ(exp->Get("nRow").toInt(), 6);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExportTest, DbfWithMemoReadsBackInADbfReader) {
    auto q = rows();
    auto exp = q->Export(TBrovanExport::Dbf, path("citas"));
    EXPECT_EQ(exp->cFileName, path("citas.dbf"));
    ASSERT_TRUE(exp->Start());
    EXPECT_TRUE(fs::exists(path("citas.dbt")));
    const Rows expected = {
        // Text fields as wide as the column's characters and a byte more for the apostrophe
        // in front of a formula.
        {S("idx:N:11:0"), S("subject:C:41:0"), S("texto:M:10:0"), S("amount:N:12:2"),
         S("dstart:D:8:0"), S("done:L:1:0")},
        {S("1"), S("He said \"hi\"; ok, fine"), S("line1\r\nline2 <b>&amp;</b>"), S("1234.5"),
         S("2024-02-29"), S("true")},
        {S("2"), S("a < b & c > d 'q'"), S("emoji \xF0\x9F\x98\x80 and\ttab"), S("-0.75"), kNone,
         S("false")},
        // NULL stays apart from 0 and false; a text field has no NULL of its own.
        {S("3"), S(""), S(kLong.c_str()), kNone, S("1999-12-31"), kNone},
        {S("4"), S(""), S(""), S("0"), S("2000-01-01"), S("true")},
    };
    EXPECT_EQ(readCells("dbf", path("citas.dbf")), expected);
    EXPECT_TRUE(reported.empty());
}

// Replayed by the command-line client into a fresh table, the script gives back the rows
// byte for byte: NULL apart from '', bytes, quotes, backslashes, emoji.
TEST_F(ExportTest, SqlScriptReplaysToTheSameRows) {
    makeTable("t_export_orig", "x INT");
    auto q = srv->Query("SELECT * FROM t_export");
    q->GoBottom();  // every row is written whatever the current one
    ASSERT_TRUE(q->Export(TBrovanExport::Sql, path("citas.sql"))->Start());
    q->End();
    const std::string script = slurp(path("citas.sql"));
    EXPECT_NE(script.find("DROP TABLE IF EXISTS t_export;\r\nCREATE TABLE"), std::string::npos);
    EXPECT_NE(script.find("'a < b & c > d \\'q\\''"), std::string::npos);
    ASSERT_TRUE(srv->Execute("DROP TABLE t_export_orig"));
    ASSERT_TRUE(srv->Execute("RENAME TABLE t_export TO t_export_orig"));
    std::string cmd = "MYSQL_PWD='" + db.password + "' mariadb --host=" + db.host +
                      " --port=" + std::to_string(db.port) + " --protocol=TCP --user=" + db.user +
                      " brovan_man < '" + path("citas.sql") + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_export").toInt(), 4);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_export a JOIN t_export_orig b USING (idx) WHERE "
                     "HEX(a.subject) <=> HEX(b.subject) AND HEX(a.texto) <=> HEX(b.texto) AND "
                     "a.amount <=> b.amount AND a.dstart <=> b.dstart AND a.done <=> b.done AND "
                     "HEX(a.payload) <=> HEX(b.payload) AND (a.subject IS NULL) = (b.subject IS "
                     "NULL) AND (a.payload IS NULL) = (b.payload IS NULL)")
                  .toInt(),
              4);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExportTest, SqlOfAJoinIsRefused) {
    auto q = srv->Query("SELECT a.idx FROM t_export a, t_export b");
    auto exp = q->Export(TBrovanExport::Sql, path("join.sql"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kExportNoTableError);
    EXPECT_FALSE(exp->Start());
    EXPECT_FALSE(fs::exists(path("join.sql")));
}

TEST_F(ExportTest, BadNamesAreReported) {
    auto q = rows();
    q->Export(TBrovanExport::Html, path("report.txt"));
    q->Export(TBrovanExport::Text, "");
    auto exp = q->Export(TBrovanExport::Text, path("a.txt"), {"idx", "nosuch"});
    EXPECT_FALSE(exp->Start());
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0].number, kHtmlExtensionError);
    EXPECT_EQ(reported[1].number, kExportNameError);
    EXPECT_EQ(reported[2].number, kExportNameError);
    EXPECT_EQ(reported[2].extra, "nosuch");
    EXPECT_FALSE(fs::exists(path("a.txt")));
    // A setting no writer has reaches the error handler.
    RecordingHandler handler;
    (*exp)["cNoSuch"] = 1;
    ASSERT_EQ(handler.records.size(), 1u);
    EXPECT_EQ(handler.records[0].subcode, 1005);
    EXPECT_EQ(TBrovanExport::New("pdf", q, path("x.pdf")), nullptr);
}

// A file that cannot be written is reported, and nothing is left under its name: a missing
// folder, a folder in the way of the file, a read-only folder whose old file stays as it was.
TEST_F(ExportTest, UnwritableTargetsAreReportedAndLeaveNoFile) {
    fs::create_directories(dir / "taken.out");
    fs::create_directories(dir / "ro");
    { std::ofstream(dir / "ro" / "old.out") << "old"; }
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = geteuid() == 0;  // root writes in read-only folders
    struct Case {
        int type;
        int error;
    };
    for (const Case& c :
         {Case{TBrovanExport::Text, kExportFileError},
          Case{TBrovanExport::Excel, kSpreadsheetError}, Case{TBrovanExport::Dbf, kExportFileError},
          Case{TBrovanExport::Html, kExportFileError}, Case{TBrovanExport::Word, kDocumentError},
          Case{TBrovanExport::Sql, kExportFileError}}) {
        for (const fs::path& target :
             {dir / "missing" / "x.out", dir / "taken.out", dir / "ro" / "old.out"}) {
            if (root && target.parent_path() == dir / "ro") continue;
            SCOPED_TRACE(std::to_string(c.type) + " " + target.string());
            reported.clear();
            auto q = srv->Query("SELECT * FROM t_export");
            auto exp = q->Export(c.type, target.string());
            exp->cFileName = target.string();   // also for DBF, which would add .dbf
            if (c.type == 4) reported.clear();  // the page's name check
            EXPECT_FALSE(exp->Start());
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_EQ(reported[0].number, c.error);
            EXPECT_NE(reported[0].extra->find(target.string()), std::string::npos);
            q->End();
        }
        EXPECT_FALSE(fs::exists(dir / "missing"));
        EXPECT_TRUE(fs::is_directory(dir / "taken.out"));
        EXPECT_EQ(filesIn(dir).size(), 2u) << "a temporary file was left behind";
        if (!root) {
            EXPECT_EQ(slurp((dir / "ro" / "old.out").string()), "old");
        }
    }
}

// A failure halfway leaves the file that was there as it was: a long text holding the
// byte that ends a memo stops the DBF export at that row.
TEST_F(ExportTest, AFailureHalfwayKeepsTheOldFile) {
    ASSERT_TRUE(
        srv->Execute("UPDATE t_export SET texto = CONCAT('a', CHAR(26), 'b') WHERE idx = 3"));
    { std::ofstream(path("citas.dbf")) << "old"; }
    auto q = rows();
    EXPECT_FALSE(q->Export(TBrovanExport::Dbf, path("citas.dbf"))->Start());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kExportFileError);
    EXPECT_EQ(slurp(path("citas.dbf")), "old");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"citas.dbf"});
}

// Values a sheet cannot hold as their type keep their digits as texts; date-times are
// dates with a time format; a zero byte does not end a text; a text over the cell's limit
// is cut there, marked and named, and the file is written.
TEST_F(ExportTest, SpreadsheetKeepsEveryValue) {
    makeTable("t_cells",
              "n INT PRIMARY KEY, big DECIMAL(40,10), ts TIMESTAMP NULL, dt DATETIME(3), "
              "d DATE, t LONGTEXT");
    const std::string emojiTail = [] {  // 32,766 units, then an emoji that does not fit
        std::string t(32766, 'y');
        return t + "\xF0\x9F\x98\x80" + "zz";
    }();
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO t_cells VALUES "
        "(1, 123456789012345678901234567890.1234567890, '2024-02-29 13:45:07', "
        "'2024-03-01 00:00:00.250', '1900-03-01', CONCAT('a', CHAR(0), 'b _x0041_')),"
        "(2, 1234.5, NULL, '1899-12-31 23:59:59.000', '0001-01-01', REPEAT('x', 40000)),"
        "(3, -12345678901234567.5, '1970-01-02 00:00:00', NULL, NULL, '" +
        emojiTail + "')"));
    auto q = srv->Query("SELECT * FROM t_cells ORDER BY n");
    auto exp = q->Export(TBrovanExport::Excel, path("cells.xlsx"));
    ASSERT_TRUE(exp->Start());
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(exp->Get("cTruncated").text(), "row 2, column t; row 3, column t");
    const Rows expected = {
        {S("n"), S("big"), S("ts"), S("dt"), S("d"), S("t")},
        {S("1"), S("123456789012345678901234567890.1234567890"), S("2024-02-29 13:45:07"),
         S("2024-03-01 00:00:00.250000"), S("1900-03-01"), Cell(std::string("a\0b _x0041_", 11))},
        {S("2"), S("1234.5"), kNone, S("1899-12-31 23:59:59.000"), S("0001-01-01"),
         Cell(std::string(32767, 'x'))},
        {S("3"), S("-12345678901234567.5000000000"), S("1970-01-02"), kNone, kNone,
         Cell(std::string(32766, 'y'))},
    };
    EXPECT_EQ(readCells("xlsx", path("cells.xlsx")), expected);
    Rows types = readCells("xlsx-types", path("cells.xlsx"));
    ASSERT_EQ(types.size(), 4u);
    const std::vector<Cell> row1 = {S("n|0|-"),
                                    S("s|0.0000000000|-"),
                                    S("d|mm/dd/yyyy hh:mm:ss|-"),
                                    S("d|mm/dd/yyyy hh:mm:ss.000|-"),
                                    S("d|mm/dd/yyyy|-"),
                                    S("s|General|-")};
    EXPECT_EQ(types[1], row1);
    EXPECT_EQ(types[2][5], S("s|General|FFFFC7CE"));  // the cut cell is marked
    EXPECT_EQ(types[2][3], S("s|mm/dd/yyyy hh:mm:ss.000|-"));
}
// Texts that a spreadsheet program would run as a formula or a link get an apostrophe in
// front in the forms such a program opens as a sheet; a number is left alone, and the
// setting lets a trusted round trip keep them as they are. The sheet itself holds them as
// text cells.
TEST_F(ExportTest, FormulasAreNeutralised) {
    makeTable("t_formula", "n INT PRIMARY KEY, s VARCHAR(60), m TEXT, neg INT");
    ASSERT_TRUE(srv->Execute(
        "INSERT INTO t_formula VALUES (1, '=1+1', '=HYPERLINK(\"http://x.test\", \"click\")', -5),"
        "(2, '+1', '@SUM(A1)', 0), (3, '-2', '\\tx', 0), (4, '\\rx', 'plain', 0)"));
    const std::vector<std::vector<std::string>> kept = {
        {"=1+1", "=HYPERLINK(\"http://x.test\", \"click\")"},
        {"+1", "@SUM(A1)"},
        {"-2", "\tx"},
        {"\rx", "plain"}};
    struct Case {
        int type;
        const char* file;
        const char* form;
        size_t skip;  // header rows
    };
    for (bool escape : {true, false}) {
        for (const Case& c : {Case{TBrovanExport::Text, "f.csv", "csv", 1},
                              Case{TBrovanExport::Html, "f.html", "html", 1},
                              Case{TBrovanExport::Dbf, "f.dbf", "dbf", 1}}) {
            SCOPED_TRACE(std::string(c.file) + (escape ? " escaped" : " as is"));
            auto q = srv->Query("SELECT * FROM t_formula ORDER BY n");
            auto exp = q->Export(c.type, path(c.file));
            EXPECT_TRUE(exp->Get("lEscapeFormulas").toBool());
            (*exp)["lEscapeFormulas"] = escape;
            ASSERT_TRUE(exp->Start());
            Rows got = readCells(c.form, path(c.file), ",");
            ASSERT_EQ(got.size(), kept.size() + c.skip);
            for (size_t r = 0; r < kept.size(); ++r) {
                const auto& row = got[r + c.skip];
                ASSERT_EQ(row.size(), 4u);
                for (size_t i = 0; i < 2; ++i)
                    EXPECT_EQ(
                        row[i + 1],
                        S(((escape && kept[r][i] != "plain" ? "'" : "") + kept[r][i]).c_str()));
            }
            EXPECT_EQ(got[1][3], S("-5"));
        }
    }
    // A column name is a header cell like any other.
    auto named = srv->Query("SELECT 1 AS `=x`");
    ASSERT_TRUE(named->Export(TBrovanExport::Text, path("named.csv"))->Start());
    EXPECT_EQ(readCells("csv", path("named.csv"), ","), Rows({{S("'=x")}, {S("1")}}));
    named->GoTop();
    ASSERT_TRUE(named->Export(TBrovanExport::Html, path("named.html"))->Start());
    EXPECT_EQ(readCells("html", path("named.html")), Rows({{S("'=x")}, {S("1")}}));

    auto q = srv->Query("SELECT s, m FROM t_formula ORDER BY n");
    ASSERT_TRUE(q->Export(TBrovanExport::Excel, path("f.xlsx"))->Start());
    Rows types = readCells("xlsx-types", path("f.xlsx"));
    ASSERT_EQ(types.size(), 5u);
    for (size_t r = 1; r < types.size(); ++r)
        for (const Cell& cell : types[r]) EXPECT_EQ(cell->substr(0, 2), "s|");
    EXPECT_TRUE(reported.empty());
}

// DBF: NULL is a blank field ("?" for a logical, no memo block for a long text, apart
// from an empty one); the header
// names no DOS code page and the .cpg file beside the table says UTF-8.
TEST_F(ExportTest, DbfKeepsNullsAndNamesItsCodePage) {
    makeTable("t_dbfnull", "n INT, flag TINYINT(1), memo TEXT, d DATE, s VARCHAR(5)");
    ASSERT_TRUE(
        srv->Execute("INSERT INTO t_dbfnull VALUES (NULL, NULL, NULL, NULL, NULL),"
                     "(0, 0, '', NULL, '\xC3\xA9t\xC3\xA9')"));
    auto q = srv->Query("SELECT * FROM t_dbfnull ORDER BY n");
    ASSERT_TRUE(q->Export(TBrovanExport::Dbf, path("nulls.DBF"))->Start());
    const Rows expected = {
        {S("n:N:11:0"), S("flag:L:1:0"), S("memo:M:10:0"), S("d:D:8:0"), S("s:C:6:0")},
        {kNone, kNone, kNone, kNone, S("")},
        {S("0"), S("false"), S(""), kNone, S("\xC3\xA9t\xC3\xA9")},
    };
    EXPECT_EQ(readCells("dbf", path("nulls.DBF")), expected);
    const std::string table = slurp(path("nulls.DBF"));
    ASSERT_GT(table.size(), 32u);
    EXPECT_EQ(table[29], '\0');
    EXPECT_EQ(table.substr(table.find('\r') + 1 + 1 + 11, 1), "?");  // the logical of row 1
    EXPECT_EQ(slurp(path("nulls.CPG")), "UTF-8");

    // Read back by the import: the blank memo is NULL where the column takes it, the empty
    // memo stays empty.
    makeTable("t_dbfback", "n INT, flag TINYINT(1), memo TEXT, d DATE, s VARCHAR(5)");
    makeTable("t_dbfback2", "n INT, memo TEXT NOT NULL");
    for (const char* table : {"t_dbfback", "t_dbfback2"}) {
        ASSERT_TRUE(DBFUSE(path("nulls.DBF"), "nulls", srv));
        std::vector<std::string> fields;
        if (std::string(table) == "t_dbfback2") fields = {"n", "memo"};
        auto copied = srv->InsertFromDbf(table, "nulls", 500, fields);
        EXPECT_TRUE(copied && *copied) << table;
    }
    DBFCLOSE("nulls");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_dbfback WHERE n IS NULL AND memo IS NULL").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_dbfback WHERE n = 0 AND memo = ''").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_dbfback2 WHERE memo = ''").toInt(), 2);
    EXPECT_TRUE(reported.empty());
}

// A long text column whose values a text field gives back exactly (none NULL or empty, none
// ending in a blank) becomes a text field as wide as its longest value, sparing a memo
// block per row; otherwise it stays a memo. A text field widens to the bytes its values
// take beyond the column's characters.
TEST_F(ExportTest, DbfTextFieldsWhereTheyGiveTheValuesBack) {
    struct Case {
        const char* values;  // rows of (n, t, v)
        const char* field;   // what t becomes
        const char* vField;  // and v: 3 characters and the apostrophe, or 3 emoji
        Rows rows;
    };
    const std::string emoji = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
    const std::vector<Case> cases = {
        {"(1, 'plain', 'abc'), (2, '=1+1', ?), (3, '  lead', NULL)",
         "t:C:6:0",
         "v:C:12:0",
         {{S("1"), S("plain"), S("abc")},
          {S("2"), S("'=1+1"), S(emoji.c_str())},
          {S("3"), S("  lead"), S("")}}},
        {"(1, 'a', 'x'), (2, '', 'y')",
         "t:M:10:0",
         "v:C:4:0",
         {{S("1"), S("a"), S("x")}, {S("2"), S(""), S("y")}}},
        {"(1, 'a', 'x'), (2, NULL, 'y')",
         "t:M:10:0",
         "v:C:4:0",
         {{S("1"), S("a"), S("x")}, {S("2"), kNone, S("y")}}},
        {"(1, 'a ', 'x')", "t:M:10:0", "v:C:4:0", {{S("1"), S("a "), S("x")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        makeTable("t_dbftext", "n INT, t TEXT, v VARCHAR(3)");
        std::string values = c.values;
        if (size_t at = values.find('?'); at != std::string::npos)
            values.replace(at, 1, "'" + emoji + "'");
        ASSERT_TRUE(srv->Execute("INSERT INTO t_dbftext VALUES " + values));
        auto q = srv->Query("SELECT * FROM t_dbftext ORDER BY n");
        ASSERT_TRUE(q->Export(TBrovanExport::Dbf, path("t.dbf"))->Start());
        Rows expected = {{S("n:N:11:0"), S(c.field), S(c.vField)}};
        expected.insert(expected.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(readCells("dbf", path("t.dbf")), expected);
        EXPECT_EQ(fs::exists(path("t.dbt")), std::string(c.field) == "t:M:10:0");
        q->End();
        fs::remove(path("t.dbt"));
    }
    EXPECT_TRUE(reported.empty());
}

// A disk that fills up under the export: the write error reaches the caller.
TEST_F(ExportTest, AFullDiskIsReported) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    auto q = rows();
    auto exp = q->Export(TBrovanExport::Text, "/dev/full");
    (*exp)["lAppend"] = true;  // written in place
    EXPECT_FALSE(exp->Start());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kExportFileError);
    EXPECT_NE(reported[0].extra->find("/dev/full"), std::string::npos);
}

TEST(ExportPlatform, ClipboardGoesThroughTheInstalledHook) {
    EXPECT_FALSE(SETCLIPBOARDDATA("no hook"));
    std::string got;
    auto previous = SETCLIPBOARDHOOK([&](const std::string& t) {
        got = t;
        return true;
    });
    EXPECT_TRUE(SETCLIPBOARDDATA("a\tb"));
    EXPECT_EQ(got, "a\tb");
    SETCLIPBOARDHOOK(previous);
    EXPECT_FALSE(SETCLIPBOARDDATA("gone"));
    // The default locale's separators.
    EXPECT_EQ(GETDECIMALSEP(), ".");
    EXPECT_EQ(GETTHOUSANDSEP(), "");
}

TEST(ExportPlatform, PicturesAndLanguages) {
    struct Case {
        const char* picture;
        unsigned decimals;
        const char* format;
    };
    for (const Case& c :
         {Case{"", 0, "0"}, Case{"", 2, "0.00"}, Case{"", 31, "General"},
          Case{"9,999.99", 2, "#,##0.00"}, Case{"9999.9", 2, "0.0"}, Case{"9,999", 0, "#,##0"}})
        EXPECT_EQ(TBrovanToExcel::NumberFormat(c.picture, c.decimals), c.format) << c.picture;
    std::string sum, t, f;
    EXPECT_TRUE(TBrovanToExcel::LanguageWords("es_ES.UTF-8", sum, t, f));
    EXPECT_EQ(sum + t + f, "SUMA(VERDADEROFALSO");
    EXPECT_TRUE(TBrovanToExcel::LanguageWords("de", sum, t, f));
    EXPECT_EQ(sum + t + f, "SUMME(WAHRFALSCH");
    EXPECT_FALSE(TBrovanToExcel::LanguageWords("ja_JP.UTF-8", sum, t, f));
    EXPECT_EQ(sum + t + f, "");
}
