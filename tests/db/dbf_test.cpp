// The DBF reader on tables written by another program (tests/db/fixtures, made by
// make_dbf_fixtures.pl) and on damaged copies of them, and InsertFromDbf into the test
// server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "db/dbf/dbf_aliases.h"
#include "db/dbf/dbf_reader.h"
#include "db/switches.h"
#include "test_server.h"

using namespace brovan;
namespace fs = std::filesystem;

namespace {

// Folder of the fixture tables; every test below opens its .dbf and .dbt files from here.
const fs::path kFixtures = MIREL_DBF_FIXTURES;

// Reads the whole file as raw bytes, binary so that no line ending is translated; a file that
// cannot be opened gives an empty string.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream truncates the file and is closed at the end of the statement, so the bytes
// are complete before DbfTable::Open reads them.
void writeAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

// A scratch folder for damaged copies, removed at the end.
class Scratch {
public:
    // The process id in the folder name keeps test processes running at once from sharing damaged
    // copies; create_directories accepts a folder that already exists.
    Scratch() : dir_(fs::temp_directory_path() / ("brovan_dbf_" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~Scratch() {
        // The error_code form of remove_all keeps the destructor from throwing when removal fails.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// Reads field i of the current record as text; on failure it fails the test with the reader's
// reason and returns an empty string so the row comparison still runs.
std::string field(DbfTable& t, size_t i) {
    std::string why;
    auto v = t.FieldGet(i, why);
    EXPECT_TRUE(v) << why;
    return v ? v->toText() : std::string();
}

// The long memo of the fixtures, as make_dbf_fixtures.pl writes it.
std::string longMemo() {
    // Forty pieces of about 43 bytes each, joined by a blank, about 1.7 KB in all, so the memo
    // spans several memo blocks.
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += (i > 1 ? " line " : "line ") + std::to_string(i) +
                " of a long memo, it's past one block;";
    return text;
}

TEST(DbfReader, ReadsEveryKindOfATableWrittenElsewhere) {
    std::string why;
    auto t = DbfTable::Open((kFixtures / "people.dbf").string(), why);
    ASSERT_TRUE(t) << why;
    std::vector<std::string> fields;
    for (const DbfField& f : t->Fields())
        fields.push_back(f.name + " " + f.type + std::to_string(f.length) + "." +
                         std::to_string(f.decimals));
    EXPECT_EQ(fields, (std::vector<std::string>{"NAME C30.0", "AGE N5.0", "PRICE N8.2", "BORN D8.0",
                                                "ACTIVE L1.0", "NOTES M10.0"}));
    // RecCount counts record 3 too, although it is marked deleted.
    EXPECT_EQ(t->RecCount(), 5);
    // Record 3 is marked deleted and passed over.
    std::vector<std::vector<std::string>> rows;
    std::vector<long long> numbers;
    // Skip passes over the deleted record, so RecNo yields 1, 2, 4, 5 and rows[2] holds record 4.
    for (; !t->Eof(); t->Skip()) {
        numbers.push_back(t->RecNo());
        std::vector<std::string> row;
        for (size_t i = 0; i < t->Fields().size(); ++i) row.push_back(field(*t, i));
        rows.push_back(row);
    }
    EXPECT_EQ(numbers, (std::vector<long long>{1, 2, 4, 5}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"O'Brien", "42", "1234.50", "1980-02-15", "1",
                                                 "likes 'quotes' and back\\slashes"}));
    // Blank numeric and date fields read as empty text, a blank logical as "0".
    EXPECT_EQ(rows[2], (std::vector<std::string>{"Blank", "", "", "", "0", ""}));
    EXPECT_EQ(rows[3], (std::vector<std::string>{"Zoe \"Z\" \\ Smith", "99999", "-12.75",
                                                 "1999-12-31", "1", "two\nlines"}));
    EXPECT_EQ(rows[1][5], longMemo());  // over several blocks

    // GoTo reaches record 2 directly; the memo keeps kind 'M' and the date field becomes a Date
    // value.
    t->GoTo(2);
    auto memo = t->FieldGet(5, why);
    ASSERT_TRUE(memo);
    EXPECT_EQ(memo->Kind(), 'M');
    auto born = t->FieldGet(3, why);
    EXPECT_EQ(*born, Value(Date::fromYmd(2012, 12, 31)));
    // The comma operator runs GoTo(4) first, then reads AGE of record 4, which is a none value,
    // not zero.
    auto blank = (t->GoTo(4), t->FieldGet(1, why));
    EXPECT_TRUE(blank->isNone());
}

TEST(DbfReader, ReadsMemoBlocksThatCarryTheirLength) {
    std::string why;
    auto t = DbfTable::Open((kFixtures / "memo4.dbf").string(), why);
    ASSERT_TRUE(t) << why;
    // These memo blocks carry their own length, so a 0x1A byte inside the text does not end the
    // memo.
    EXPECT_EQ(field(*t, 1), "first memo with a \x1A inside");
    t->Skip();
    EXPECT_EQ(field(*t, 1), longMemo());
}

TEST(DbfReader, DamagedFilesGiveAReasonNeverAReadOutside) {
    Scratch scratch;
    const std::string dbf = readAll(kFixtures / "people.dbf");
    const std::string dbt = readAll(kFixtures / "people.dbt");
    const std::string dbt4 = readAll(kFixtures / "memo4.dbt");
    // Offset of record 1 in people.dbf.
    const size_t firstRecord = 0xE1;
    struct Case {
        const char* what;
        std::function<void(std::string& dbf, std::string& dbt)> damage;
        bool memo4;
        const char* reason;  // when opening, or (memo) when reading record 1's memo
        bool atOpen;
    };
    // Cases with atOpen expect Open to fail; the others open and fail only when record 1's memo is
    // read.
    const Case cases[] = {
        {"empty file", [](std::string& d, std::string&) { d.clear(); }, false, "header too short",
         true},
        {"short header", [](std::string& d, std::string&) { d.resize(20); }, false,
         "header too short", true},
        {"header length beyond the file", [](std::string& d, std::string&) { d[9] = '\x7F'; },
         false, "header length", true},
        {"record count beyond the file", [](std::string& d, std::string&) { d[5] = '\x10'; }, false,
         "record count 4101 reaches beyond the file", true},
        {"records cut short", [](std::string& d, std::string&) { d.resize(d.size() - 100); }, false,
         "reaches beyond the file", true},
        {"descriptors cut short", [](std::string& d, std::string&) { d[8] = '\x30'; }, false,
         "field descriptor cut short", true},
        {"no memo file", [](std::string&, std::string& m) { m = "<none>"; }, false,
         "memo file cannot be read", true},
        {"memo block beyond the memo file",
         [&](std::string& d, std::string&) {
             // Each record starts with 1 flag byte, then NAME 30, AGE 5, PRICE 8, BORN 8, ACTIVE
             // 1: 0xE1 + 53 = 278 is where NOTES, 10 bytes wide, begins.
             d.replace(firstRecord + 1 + 30 + 5 + 8 + 8 + 1, 10, "      9999");
         },
         false, "memo block 9999 beyond the memo file", false},
        {"memo block number not a number",
         [&](std::string& d, std::string&) {
             d.replace(firstRecord + 1 + 30 + 5 + 8 + 8 + 1, 10, "     12x45");
         },
         false, "is not a number", false},
        {"memo length beyond the memo file",
         [](std::string&, std::string& m) { m.replace(512 + 4, 4, "\xF0\xFF\xFF\x7F"); }, true,
         "runs beyond the memo file", false},
    };
    // Each case starts from fresh copies of the fixture bytes, so one case's damage never carries
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string d = c.memo4 ? readAll(kFixtures / "memo4.dbf") : dbf;
        std::string m = c.memo4 ? dbt4 : dbt;
        c.damage(d, m);
        const fs::path file = scratch.dir() / "t.dbf";
        // Removed first so that the "no memo file" case does not find the memo file written for an
        // earlier case.
        fs::remove(scratch.dir() / "t.dbt");
        writeAll(file, d);
        if (m != "<none>") writeAll(scratch.dir() / "t.dbt", m);
        std::string why;
        auto t = DbfTable::Open(file.string(), why);
        if (c.atOpen) {
            EXPECT_FALSE(t);
            EXPECT_NE(why.find(c.reason), std::string::npos) << why;
            continue;
        }
        ASSERT_TRUE(t) << why;
        // The memo is the last field, and after Open the current record is record 1.
        auto memo = t->FieldGet(t->Fields().size() - 1, why);
        EXPECT_FALSE(memo);
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
}

class DbfImport : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!srv) return;
        // Switched off for these tests; TearDown switches it back on.
        B_SETPADRIGHT(false);
        // Only statements starting with INSERT are kept, so each test can count the batches sent
        // and check their text.
        srv->bDebug = [this](const std::string& text, const std::string&, int) {
            if (text.rfind("INSERT", 0) == 0) inserts.push_back(text);
        };
        // Six columns, one for each field of people.dbf.
        makeTable("adm_people",
                  "name VARCHAR(30) PRIMARY KEY, age INT, price DECIMAL(8,2), born DATE, "
                  "active TINYINT(1), notes TEXT");
    }
    void TearDown() override {
        // Closes every alias DBFUSE opened, so the next test can open the same names again.
        DBFCLOSEALL();
        B_SETPADRIGHT(true);
        DbTest::TearDown();
    }
    // IFNULL shows NULL as the word NULL, to tell it from an empty text; LEFT cuts the long memo
    // to 40 characters; FieldGet counts from 1.
    std::string rows() {
        auto q = srv->Query(
            "SELECT name, IFNULL(age, 'NULL'), IFNULL(price, 'NULL'), IFNULL(born, 'NULL'), "
            "active, LEFT(notes, 40) FROM adm_people ORDER BY name");
        std::string all;
        for (; !q->Eof(); q->Skip()) {
            for (int i = 1; i <= q->FCount(); ++i) all += q->FieldGet(i).toText() + "|";
            all += "\n";
        }
        q->End();
        return all;
    }

    std::vector<std::string> inserts;
};

TEST_F(DbfImport, CopiesTheRecordsInStepsWithEscapedTexts) {
    ASSERT_TRUE(DBFUSE((kFixtures / "people.dbf").string(), "People"));
    int steps = 0;
    // Batches of 3 over the 4 live records give two INSERT statements, and the step callback is
    // called once.
    auto result = srv->InsertFromDbf("ADM_PEOPLE", "people", 3, {}, [&] { ++steps; });
    ASSERT_TRUE(result);
    EXPECT_TRUE(*result);
    EXPECT_EQ(steps, 1);
    ASSERT_EQ(inserts.size(), 2u);  // 3 records, then the last one
    // Quotes, backslashes and the newline of the DBF text are escaped with a backslash in the
    // statement.
    EXPECT_EQ(inserts[1],
              "INSERT INTO adm_people ( NAME,AGE,PRICE,BORN,ACTIVE,NOTES) VALUES('Zoe \\\"Z\\\" "
              "\\\\ Smith',99999,-12.75,'1999-12-31',1,'two\\nlines')");
    EXPECT_EQ(rows(),
              "Ana|7|0.25|2012-12-31|0|line 1 of a long memo, it's past one blo|\n"
              "Blank|NULL|NULL|NULL|0||\n"
              "O'Brien|42|1234.50|1980-02-15|1|likes 'quotes' and back\\slashes|\n"
              "Zoe \"Z\" \\ Smith|99999|-12.75|1999-12-31|1|two\nlines|\n");
    EXPECT_TRUE(reported.empty());

    // Again from the top, some fields only, the duplicates updated.
    DBFSELECT("PEOPLE")->GoTop();
    inserts.clear();
    // Only NAME and AGE are sent, under the names as given; since every name already exists, "age
    // = 0" is applied to the duplicates, so the sum is 0 and the count stays 4.
    result = srv->InsertFromDbf("adm_people", "people", 500, {"name", "Age"}, {}, "age = 0");
    EXPECT_TRUE(result && *result);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].find("INSERT INTO adm_people ( name,Age) VALUES('O\\'Brien',42),"), 0u);
    EXPECT_EQ(scalar("SELECT SUM(age) FROM adm_people").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM adm_people").toInt(), 4);

    // At the end nothing is left to send.
    EXPECT_FALSE(srv->InsertFromDbf("adm_people", "people"));
}

TEST_F(DbfImport, FaultsAreReportedAndNothingIsSent) {
    ASSERT_TRUE(DBFUSE((kFixtures / "people.dbf").string(), "people"));
    // adm_narrow lacks the DBF's other fields as columns, which is the "field not a column" case.
    makeTable("adm_narrow", "name VARCHAR(30)");
    struct Case {
        const char* what;
        std::string table, alias;
        std::vector<std::string> fields;
        int number;
    };
    const Case cases[] = {
        {"no table", " ", "people", {}, kEmptyTableError},
        {"no alias", "adm_people", "", {}, kEmptyAliasError},
        {"alias not open", "adm_people", "nobody", {}, kDbfAliasError},
        {"field not a column", "adm_narrow", "people", {}, kDbfFieldsError},
        {"field not in the DBF", "adm_people", "people", {"name", "salary"}, kDbfFieldsError},
    };
    // Each fault is reported once with its own number and the result holds false.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reported.clear();
        auto result = srv->InsertFromDbf(c.table, c.alias, 500, c.fields);
        EXPECT_TRUE(result && !*result);
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].number, c.number);
    }
    EXPECT_TRUE(inserts.empty());
}

TEST_F(DbfImport, DamagedFilesAreReportedThroughTheServer) {
    Scratch scratch;
    std::string d = readAll(kFixtures / "people.dbf");
    // Bytes 4 to 7 hold the record count, little-endian: 5 becomes 0x1005 = 4101.
    d[5] = '\x10';  // far more records than the file holds
    writeAll(scratch.dir() / "bad.dbf", d);
    // Given the server, DBFUSE reports the damage through it, and the alias is not left open.
    EXPECT_FALSE(DBFUSE((scratch.dir() / "bad.dbf").string(), "bad", srv));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kDbfDamagedError);
    EXPECT_NE(reported[0].extra->find("beyond the file"), std::string::npos);
    EXPECT_FALSE(DBFSELECT("bad"));

    // A memo block beyond the memo file in the second record: the first batch went in,
    // the copy stops there.
    d = readAll(kFixtures / "people.dbf");
    // 0x3F = 63 is the record length (53 + 10), so this puts block 9999 into the NOTES field of
    // the second record.
    d.replace(0xE1 + 0x3F + 1 + 30 + 5 + 8 + 8 + 1, 10, "      9999");
    writeAll(scratch.dir() / "memo.dbf", d);
    // The memo file must carry the table's name, memo.dbt, to be found beside memo.dbf.
    fs::copy_file(kFixtures / "people.dbt", scratch.dir() / "memo.dbt");
    ASSERT_TRUE(DBFUSE((scratch.dir() / "memo.dbf").string(), "memo", srv));
    reported.clear();
    // Batches of one: record 1 is inserted before record 2's memo fails, so the table holds one
    // row.
    auto result = srv->InsertFromDbf("adm_people", "memo", 1);
    EXPECT_TRUE(result && !*result);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, kDbfDamagedError);
    EXPECT_NE(reported[0].extra->find("memo block 9999"), std::string::npos);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM adm_people").toInt(), 1);
}

}  // namespace
