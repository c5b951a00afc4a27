#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "db/builders.h"
#include "db/literals.h"
#include "db/switches.h"
#include "test_server.h"

using namespace brovan;

using namespace std::string_literals;

namespace {

const std::string kHostile[] = {
    "nobody' OR 1=1 #",
    "\\' OR 1=1 -- x",
    "back\\slash\\",
    "quote\" and '",
    "zero\0byte"s,
    "Señor Müller ☃",
    "--",
    "#",
    "x'); DROP TABLE t_safe; --",
    "a\\'b''c\\\\'d",
};

}  // namespace

// Texts from outside, written by every builder and literal helper while the session runs
// in an SQL mode that changes how quotes and backslashes are read: each reaches its own
// row exactly as given and no other row changes.
class LiteralSafetyTest : public DbTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        makeTable("t_safe",
                  "id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, subject VARCHAR(100), texto TEXT, "
                  "`my note` VARCHAR(100)");
        ASSERT_TRUE(
            srv->Execute("INSERT INTO t_safe (subject, texto) VALUES "
                         "('keep one', 'guard'), ('keep two', 'guard')"));
        ASSERT_TRUE(srv->Execute(std::string("SET SESSION sql_mode = '") + GetParam() + "'"));
        B_SETPADRIGHT(false);
    }
    void TearDown() override {
        B_SETPADRIGHT(true);
        DbTest::TearDown();
    }

    // subject, texto and `my note` of one row.
    std::vector<std::string> row(long long id) {
        auto q = srv->Query("SELECT subject, texto, `my note` FROM t_safe WHERE id = " +
                            std::to_string(id));
        std::vector<std::string> out;
        for (int i = 1; i <= 3; ++i) out.push_back(q->FieldGet(i).toText());
        q->End();
        return out;
    }

    void expectGuardsUntouched() {
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_safe WHERE id <= 2 AND texto = 'guard' AND "
                         "subject IN ('keep one', 'keep two') AND `my note` IS NULL")
                      .toInt(),
                  2);
    }
};

TEST_P(LiteralSafetyTest, BuildersAndHelpersKeepHostileTextsInTheirRow) {
    for (const std::string& t : kHostile) {
        SCOPED_TRACE(t);
        ASSERT_TRUE(
            srv->hInsert("t_safe", {{"subject", t}, {"texto", Value::memo(t)}, {"my note", t}}));
        long long id = srv->LastInsertID();
        EXPECT_EQ(row(id), (std::vector<std::string>{t, t, t}));

        ASSERT_TRUE(srv->hUpdate("t_safe", {{"subject", t + "!"}, {"texto", Value::memo("!" + t)}},
                                 "id = " + std::to_string(id)));
        ASSERT_TRUE(srv->Update("t_safe", {"my note"}, {"?" + t}, "id = " + std::to_string(id)));
        EXPECT_EQ(row(id), (std::vector<std::string>{t + "!", "!" + t, "?" + t}));

        // Literals made without naming a connection, as the program makes its conditions.
        ASSERT_TRUE(srv->Execute("UPDATE t_safe SET `my note` = " + CLIPVALUE2SQL(Value("=" + t)) +
                                 " WHERE subject = " + CLIPVALUE2SQL(Value(t + "!")) +
                                 " AND texto = " + CLIPVALUE2SQL(Value::memo("!" + t))));
        EXPECT_EQ(row(id)[2], "=" + t);
        ASSERT_TRUE(srv->Execute("DELETE FROM t_safe WHERE subject = " + CLIPVALUE2SQL(Value(t))));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_safe WHERE id = " + std::to_string(id)).toInt(),
                  1);

        ASSERT_TRUE(srv->Execute(BUILDINSERT("t_safe", {"subject", "my note"}, {t, "built"})));
        EXPECT_EQ(row(srv->LastInsertID()), (std::vector<std::string>{t, "", "built"}));
        expectGuardsUntouched();
    }
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_safe").toInt(), 2 + 2 * std::size(kHostile));
    EXPECT_TRUE(reported.empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, LiteralSafetyTest,
                         ::testing::Values("NO_BACKSLASH_ESCAPES", "ANSI_QUOTES",
                                           "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"));

// A LOAD DATA LOCAL statement, or a server that answers any statement with a file request,
// never gets a file of the client: the connection refuses every such request.
TEST_F(DbTest, AServerAskingForAClientFileGetsNone) {
    auto q = srv->Query("SELECT @@local_infile");
    const bool serverAllows = q->FieldGet(1).toText() == "1";
    q->End();
    if (!serverAllows) GTEST_SKIP() << "the server refuses LOAD DATA LOCAL itself";
    char path[] = "/tmp/brovan-secretXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "secret\n", 7), 7);
    close(fd);
    makeTable("t_files", "line TEXT");
    reported.clear();
    EXPECT_FALSE(
        srv->Execute(std::string("LOAD DATA LOCAL INFILE '") + path + "' INTO TABLE t_files"));
    unlink(path);
    EXPECT_FALSE(reported.empty());
    auto rows = srv->Query("SELECT COUNT(*) FROM t_files");
    EXPECT_EQ(rows->FieldGet(1).toText(), "0");
    rows->End();
}
