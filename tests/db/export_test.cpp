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

#include "db/binding/platform.h"
#include "db/export/exports.h"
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

// The values as CLIP2STR shows them: the text, page and document forms.
const Rows kShown = {
    {S("1"), S("He said \"hi\"; ok, fine"), S("line1\r\nline2 <b>&amp;</b>"), S("1234.50"),
     S("02/29/2024"), S(".T.")},
    {S("2"), S("a < b & c > d 'q'"), S("emoji \xF0\x9F\x98\x80 and\ttab"), S("-0.75"),
     S("  /  /    "), S(".F.")},
    {S("3"), S(""), S(kLong.c_str()), S("0"), S("12/31/1999"), S(".F.")},
    {S("4"), S(""), S(""), S("0.00"), S("01/01/2000"), S(".T.")},
};
const std::vector<Cell> kHeader = {S("idx"),    S("subject"), S("texto"),
                                   S("amount"), S("dstart"),  S("done")};

TEST_F(ExportTest, TextWithQualifierReadsBackInACsvReader) {
    auto q = rows();
    auto exp = q->Export(1, path("citas.csv"));
    (*exp)["cTextQualifer"] = "\"";
    (*exp)["cFieldDelimiter"] = ",";
    exp->lAddHeader = true;
    ASSERT_TRUE(exp->Start());
    Rows expected = {kHeader};
    expected.insert(expected.end(), kShown.begin(), kShown.end());
    // The header's names are padded or cut to their column's length (done is TINYINT(1)).
    expected[0][5] = S("d");
    Rows got = readCells("csv", path("citas.csv"), ",");
    ASSERT_EQ(got.size(), expected.size());
    for (auto& name : got[0]) name->erase(name->find_last_not_of(' ') + 1);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(q->Eof());
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExportTest, TextDefaultsPadAndJoinWithSemicolons) {
    B_SETPADRIGHT(true);
    makeTable("t_pad", "n INT, name VARCHAR(6) CHARACTER SET latin1");
    ASSERT_TRUE(srv->Execute("INSERT INTO t_pad VALUES (1, 'x'), (22, 'yz')"));
    auto q = srv->Query("SELECT n, name FROM t_pad ORDER BY n");
    ASSERT_TRUE(q->Export(1, path("pad.txt"))->Start());
    EXPECT_EQ(slurp(path("pad.txt")), "1;x     \r\n22;yz    \r\n");

    // Appending adds after what is there; the header pads or cuts names to the length.
    q->GoTop();
    auto exp = TBrovanExport::New("text", q, path("pad.txt"));
    (*exp)["lAppend"] = true;
    (*exp)["lAddHeader"] = true;
    (*exp)["cRowDelimiter"] = "\n";
    ASSERT_TRUE(exp->Start());
    EXPECT_EQ(slurp(path("pad.txt")),
              "1;x     \r\n22;yz    \r\nn          ;name  \n1;x     \n22;yz    \n");
    EXPECT_TRUE(reported.empty());
}

// Each form starts at the current row: from the last row only that row is written.
TEST_F(ExportTest, ExportFromTheLastRowWritesThatRow) {
    struct Case {
        int type;
        const char* file;
        const char* form;
    };
    for (const Case& c :
         {Case{1, "last.csv", "csv"}, Case{4, "last.html", "html"}, Case{5, "last.docx", "docx"},
          Case{3, "last.dbf", "dbf"}, Case{2, "last.xlsx", "xlsx"}}) {
        SCOPED_TRACE(c.file);
        auto q = rows();
        q->GoBottom();
        auto exp = q->Export(c.type, path(c.file));
        if (c.type == 1) (*exp)["cFieldDelimiter"] = ",";
        ASSERT_TRUE(exp->Start());
        Rows got = readCells(c.form, path(c.file), ",");
        // Header rows: none for text, the names for the others (field list for DBF).
        ASSERT_EQ(got.size(), c.type == 1 ? 1u : 2u);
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
    ASSERT_TRUE(q->Export(4, path("citas.html"))->Start());
    Rows expected = {kHeader};
    expected.insert(expected.end(), kShown.begin(), kShown.end());
    EXPECT_EQ(readCells("html", path("citas.html")), expected);

    auto m = srv->Query("SELECT * FROM t_markup");
    ASSERT_TRUE(m->Export(4, path("markup.htm"))->Start());
    Rows markup = {{S("<i>")}, {S("<script>alert(1)</script>")}};
    EXPECT_EQ(readCells("html", path("markup.htm")), markup);  // no tag but the table's
    EXPECT_TRUE(reported.empty());
}

TEST_F(ExportTest, DocumentTableHoldsTheValues) {
    auto q = rows();
    auto exp = q->Export(5, path("citas.docx"));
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
    auto exp = q->Export(2, path("citas.xlsx"), {}, {"", "", "", "9,999.99"});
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
    auto exp = q->Export(3, path("citas"));
    EXPECT_EQ(exp->cFileName, path("citas.dbf"));
    ASSERT_TRUE(exp->Start());
    EXPECT_TRUE(fs::exists(path("citas.dbt")));
    const Rows expected = {
        {S("idx:N:11:0"), S("subject:C:160:0"), S("texto:M:10:0"), S("amount:N:12:2"),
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
    ASSERT_TRUE(q->Export(6, path("citas.sql"))->Start());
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
    auto exp = q->Export(6, path("join.sql"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, 9033);
    EXPECT_FALSE(exp->Start());
    EXPECT_FALSE(fs::exists(path("join.sql")));
}

TEST_F(ExportTest, BadNamesAreReported) {
    auto q = rows();
    q->Export(4, path("report.txt"));
    q->Export(1, "");
    auto exp = q->Export(1, path("a.txt"), {"idx", "nosuch"});
    EXPECT_FALSE(exp->Start());
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_EQ(reported[0].number, 9030);
    EXPECT_EQ(reported[1].number, 9027);
    EXPECT_EQ(reported[2].number, 9027);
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
    for (const Case& c : {Case{1, 9034}, Case{2, 9029}, Case{3, 9034}, Case{4, 9034}, Case{5, 9032},
                          Case{6, 9034}}) {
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
        if (!root) EXPECT_EQ(slurp((dir / "ro" / "old.out").string()), "old");
    }
}

// A failure halfway leaves the file that was there as it was: a text longer than a
// spreadsheet cell holds stops the export at that row.
TEST_F(ExportTest, AFailureHalfwayKeepsTheOldFile) {
    ASSERT_TRUE(srv->Execute("UPDATE t_export SET texto = REPEAT('x', 40000) WHERE idx = 3"));
    { std::ofstream(path("citas.xlsx")) << "old"; }
    auto q = rows();
    EXPECT_FALSE(q->Export(2, path("citas.xlsx"))->Start());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, 9029);
    EXPECT_NE(reported[0].extra->find("row 3, column texto"), std::string::npos);
    EXPECT_EQ(slurp(path("citas.xlsx")), "old");
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"citas.xlsx"});
}

// A disk that fills up under the export: the write error reaches the caller.
TEST_F(ExportTest, AFullDiskIsReported) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    auto q = rows();
    auto exp = q->Export(1, "/dev/full");
    (*exp)["lAppend"] = true;  // written in place
    EXPECT_FALSE(exp->Start());
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, 9034);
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
