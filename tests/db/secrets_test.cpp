/*
 * Checks that passwords in statements are masked before any text leaves the library. The first
 * test runs maskSecrets over a table of statements and compares each result with the same text
 * where each password literal's contents read '***'. It also checks that scrubSecrets masks the
 * password where a server error text quotes it. The second test makes real statements fail on the
 * fixture's connection and gathers every text the library hands out: debug trace, after-query
 * callback, error callback with its extras, and process-wide handler records. It then searches all
 * of them for the password.
 */
#include <gtest/gtest.h>

#include "db/secrets.h"
#include "test_server.h"

using namespace brovan;

TEST(MaskSecretsTest, PasswordLiteralsAreMaskedAndNothingElse) {
    struct Case {
        const char* sql;
        const char* masked;
    };
    // Only the inside of the password literal changes. Quotes, introducers such as _utf8mb4 or N,
    // comments between the keyword and the literal, and an unquoted password word all keep their
    // place. Adjacent literals are masked one by one, and a quoted phrase that merely contains the
    // keywords is left alone.
    const Case cases[] = {
        {"CREATE USER 'u'@'%' IDENTIFIED BY 'S3cret'", "CREATE USER 'u'@'%' IDENTIFIED BY '***'"},
        {"grant all on *.* to u identified by \"it''s\\\"x\"",
         "grant all on *.* to u identified by \"***\""},
        {"CREATE USER u IDENTIFIED BY S3cret", "CREATE USER u IDENTIFIED BY ***"},
        {"SET PASSWORD FOR 'u'@'%' = PASSWORD('S3cret')",
         "SET PASSWORD FOR 'u'@'%' = PASSWORD('***')"},
        {"SET PASSWORD FOR u = '*0123ABCD'", "SET PASSWORD FOR u = '***'"},
        {"ALTER USER u IDENTIFIED VIA ed25519 USING PASSWORD('S3cret') OR unix_socket",
         "ALTER USER u IDENTIFIED VIA ed25519 USING PASSWORD('***') OR unix_socket"},
        {"ALTER USER u IDENTIFIED WITH mysql_native_password AS '*0A1B'",
         "ALTER USER u IDENTIFIED WITH mysql_native_password AS '***'"},
        {"CHANGE MASTER TO MASTER_USER='r', MASTER_PASSWORD='S3cret'",
         "CHANGE MASTER TO MASTER_USER='r', MASTER_PASSWORD='***'"},
        {"UPDATE accounts SET password = 'S3cret' WHERE id = 1",
         "UPDATE accounts SET password = '***' WHERE id = 1"},
        // Whatever stands between the keyword and the literal: comments, introducers.
        {"CREATE USER u IDENTIFIED BY /* pw */ 'S3cret'",
         "CREATE USER u IDENTIFIED BY /* pw */ '***'"},
        {"CREATE USER u IDENTIFIED BY -- c\n'S3cret'", "CREATE USER u IDENTIFIED BY -- c\n'***'"},
        {"CREATE USER u IDENTIFIED BY # c\n'S3cret'", "CREATE USER u IDENTIFIED BY # c\n'***'"},
        {"SET PASSWORD = PASSWORD /**/ ('S3cret')", "SET PASSWORD = PASSWORD /**/ ('***')"},
        {"CHANGE MASTER TO MASTER_PASSWORD /* */ = 'S3cret'",
         "CHANGE MASTER TO MASTER_PASSWORD /* */ = '***'"},
        {"CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'r', PASSWORD -- c\n'S3cret')",
         "CREATE SERVER s FOREIGN DATA WRAPPER mysql OPTIONS (USER 'r', PASSWORD -- c\n'***')"},
        {"/* why */ SET PASSWORD FOR u = 'S3cret'", "/* why */ SET PASSWORD FOR u = '***'"},
        {"-- don't log this\nSET PASSWORD FOR u = 'S3cret'",
         "-- don't log this\nSET PASSWORD FOR u = '***'"},
        {"ALTER USER u IDENTIFIED BY _utf8mb4'S3cret'", "ALTER USER u IDENTIFIED BY _utf8mb4'***'"},
        {"ALTER USER u IDENTIFIED BY N'S3cret'", "ALTER USER u IDENTIFIED BY N'***'"},
        {"SET PASSWORD = PASSWORD(_latin1 'S3cret')", "SET PASSWORD = PASSWORD(_latin1 '***')"},
        {"ALTER USER u IDENTIFIED BY 'S3' 'cret'", "ALTER USER u IDENTIFIED BY '***' '***'"},
        {"/*!40000 ALTER USER u IDENTIFIED BY 'S3cret' */",
         "/*!40000 ALTER USER u IDENTIFIED BY '***' */"},
        // A backslash ends a literal under NO_BACKSLASH_ESCAPES: both readings are masked.
        {"ALTER USER u IDENTIFIED BY 'a\\', v IDENTIFIED BY 'S3cret'",
         "ALTER USER u IDENTIFIED BY '***'***'"},
        // Texts that only look like it stay as they are.
        {"INSERT INTO citas (subject) VALUES ('identified by x')",
         "INSERT INTO citas (subject) VALUES ('identified by x')"},
        {"SELECT a AS b, 'c' AS d FROM t WHERE e = 'by'",
         "SELECT a AS b, 'c' AS d FROM t WHERE e = 'by'"},
    };
    for (const Case& c : cases) EXPECT_EQ(maskSecrets(c.sql).text, c.masked) << c.sql;
    // scrubSecrets gets the statement as well as the error text. The statement gives the password
    // unquoted, yet the copy the error text quotes is the one masked.
    EXPECT_EQ(scrubSecrets("near 'S3cret' at line 1", "CREATE USER u IDENTIFIED BY S3cret"),
              "near '***' at line 1");
}

// A failing statement that carries a password: the trace, the after-query callback, the
// error callback (its extra text and the connection's error text) and the records of the
// process-wide handler never show it.
TEST_F(DbTest, PasswordsInStatementsNeverReachTracesOrErrors) {
    const std::string secret = "S3cretPw";
    std::vector<std::string> seen;
    // bDebug and bOnAfterQuery push every traced and sent text into seen, and both stay set for
    // the two passes of run.
    srv->bDebug = [&](const std::string& t, const std::string&, int) { seen.push_back(t); };
    srv->bOnAfterQuery = [&](TBrovanSrv&, const std::string& sql) { seen.push_back(sql); };
    // run makes five failing statements, each holding the password in a different form. These are
    // a quoted password, an unquoted one, PASSWORD() in a batch without and with a transaction,
    // and a SELECT whose rows fail while they are read.
    auto run = [&] {
        // The account exists already: refused.
        srv->SqlQuery("CREATE USER 'test_brovan'@'localhost' IDENTIFIED BY '" + secret + "'");
        // A syntax error whose text quotes the statement at the password.
        srv->SqlQuery("CREATE USER brovan_nobody IDENTIFIED BY " + secret);
        srv->MultiQuery({"SET PASSWORD FOR brovan_nobody@'%' = PASSWORD('" + secret + "')"}, false);
        // Refused in a transaction batch, since it commits by itself (9066).
        srv->MultiQuery({"SET PASSWORD FOR brovan_nobody@'%' = PASSWORD('" + secret + "')"});
        // Rows failing in transfer: reported with the statement.
        srv->Query("SELECT PASSWORD('" + secret +
                   "') AS p, IF(seq < 2, 1, (SELECT 1 UNION SELECT 2)) FROM seq_1_to_5")
            ->End();
    };

    std::vector<Reported> got;
    srv->bOnError = [&](TBrovanSrv& s, int n, bool internal,
                        const std::optional<std::string>& extra) {
        got.push_back({n, internal, extra});
        seen.push_back(s.ErrorTxt());
    };
    run();
    // The test requires at least one report for each failing call without pinning the exact
    // number.
    EXPECT_GE(got.size(), 5u);
    for (const auto& r : got)
        if (r.extra) seen.push_back(*r.extra);

    // Clearing bOnError sends the second pass's reports to the process-wide handler, which
    // RecordingHandler captures until it goes out of scope.
    srv->bOnError = {};
    RecordingHandler handler;
    run();
    EXPECT_GE(handler.records.size(), 4u);
    for (const auto& r : handler.records) seen.push_back(r.description + r.operation);

    bool masked = false;
    for (const auto& t : seen) {
        EXPECT_EQ(t.find(secret), std::string::npos) << t;
        // The test requires at least one masked statement among the gathered texts, so it fails if
        // statements vanished from the output instead of being masked.
        masked = masked || t.find("IDENTIFIED BY '***'") != std::string::npos;
    }
    EXPECT_TRUE(masked);
}
