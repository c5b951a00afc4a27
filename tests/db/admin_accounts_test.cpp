// Accounts and privileges against the test server: the accounts made work, names and
// passwords are literals, and a password is never shown.
#include <gtest/gtest.h>

#include <algorithm>

#include "db/literals.h"
#include "db/registry.h"
#include "test_server.h"

using namespace brovan;

namespace {

const std::string kHost = "127.0.0.1";  // the test server resolves no names

// Every test starts and ends with the same accounts dropped, so a failed run leaves nothing behind
// for the next one. Both the debug and the after-query callbacks append to traced.
class AdminAccounts : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // With no test server the connection is null, and the callbacks are not set.
        if (!srv) return;
        srv->bDebug = [this](const std::string& text, const std::string&, int) {
            traced.push_back(text);
        };
        srv->bOnAfterQuery = [this](TBrovanSrv&, const std::string& text) {
            traced.push_back(text);
        };
        dropAccounts();
    }
    void TearDown() override {
        if (srv) dropAccounts();
        DbTest::TearDown();
    }
    // The names include a quote and mixed case, and CLIPVALUE2SQL writes each one as a string
    // literal, so "o'hara" is dropped as well.
    void dropAccounts() {
        for (const char* u :
             {"brovan_u1", "brovan_u2", "brovan_u3", "o'hara", "Brovan_Mixed", "Brovan_Mixed2"})
            srv->Execute("DROP USER IF EXISTS " + CLIPVALUE2SQL(u) + "@'127.0.0.1'");
    }
    // Opens a second login with the given credentials and a do-nothing error callback. It reads
    // lError, ends that connection, and sets srv back as the default server before returning.
    bool canConnect(const std::string& user, const std::string& password) {
        auto s = TBrovanSrv::New(db.host, user, password, db.port, 0, "brovan_man",
                                 [](TBrovanSrv&, int, bool, const std::optional<std::string>&) {});
        bool ok = !s->lError;
        s->End();
        SETSERVERDEFAULT(srv);
        return ok;
    }
    // SHOW GRANTS returns one grant per row in its first column; the rows are joined with newlines
    // so a test can search the text.
    std::string grants(const std::string& user) {
        auto q = srv->Query("SHOW GRANTS FOR " + CLIPVALUE2SQL(user) + "@'127.0.0.1'");
        std::string all;
        for (; !q->Eof(); q->Skip()) all += q->FieldGet(1).toText() + "\n";
        q->End();
        return all;
    }

    std::vector<std::string> traced;
};

// The user name is passed with blanks around it and is trimmed. In the traced statement the
// password is "***", the quote in o'hara is escaped, and the "_" in the database name is escaped
// inside backticks.
TEST_F(AdminAccounts, AddUserWithAPasswordOfQuotesAndBackslashesCanConnect) {
    const std::string password = "it's a \\ pass";
    struct Case {
        std::string user;
        std::string statement;
    };
    const Case cases[] = {
        {"brovan_u1",
         "GRANT select, insert ON `brovan\\_man`.* TO 'brovan_u1'@'127.0.0.1' IDENTIFIED BY "
         "'***'"},
        {"o'hara",
         "GRANT select, insert ON `brovan\\_man`.* TO 'o\\'hara'@'127.0.0.1' IDENTIFIED BY "
         "'***'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        traced.clear();
        ASSERT_TRUE(srv->AddUser(kHost, " " + c.user + " ", password, "brovan_man", false,
                                 {"SELECT", "INSERT"}));
        ASSERT_FALSE(traced.empty());
        EXPECT_EQ(traced.back(), c.statement);
        EXPECT_TRUE(canConnect(c.user, password));
        // The same password without its backslash must fail, which shows the backslash reached the
        // server as a literal character.
        EXPECT_FALSE(canConnect(c.user, "it's a pass"));
        // SHOW GRANTS lists the privileges in upper case although they were granted in lower case.
        EXPECT_NE(grants(c.user).find("SELECT, INSERT ON `brovan\\_man`.*"), std::string::npos);
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(AdminAccounts, APasswordNeverReachesTracesOrErrorReports) {
    const std::string password = "Sup3r'Secret\\x";
    // An unknown privilege: the server's error text quotes the statement from there on,
    // password included.
    srv->bOnError = {};
    RecordingHandler handler;
    EXPECT_FALSE(srv->AddUser(kHost, "brovan_u1", password, "", false, {"NO_SUCH_PRIV"}));
    ASSERT_EQ(handler.records.size(), 1u);
    const ErrorRecord& r = handler.records[0];
    EXPECT_EQ(r.subsystem, "MYSQL");
    // 1064 is the server's syntax error, raised by the unknown privilege name.
    EXPECT_EQ(r.subcode, 1064);
    EXPECT_NE(r.description.find("***"), std::string::npos) << r.description;
    ASSERT_FALSE(traced.empty());
    // The password must be missing from the error description, the connection's error text and the
    // first two traced entries.
    for (const std::string& shown : {r.description, srv->ErrorTxt(), traced[0], traced[1]}) {
        EXPECT_EQ(shown.find("Sup3r"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("Secret"), std::string::npos) << shown;
    }
}

TEST_F(AdminAccounts, RevokeRenameAndDrop) {
    ASSERT_TRUE(srv->AddUser(kHost, "brovan_u2", "pw2", "brovan_man", false,
                             {"SELECT", "INSERT", "UPDATE"}));
    traced.clear();
    // The privilege is sent in the case given; the remaining grant still lists SELECT and UPDATE.
    ASSERT_TRUE(srv->RevokePrivileges(kHost, "brovan_u2", "brovan_man", {"insert"}));
    EXPECT_EQ(traced.back(), "REVOKE insert ON `brovan\\_man`.* FROM 'brovan_u2'@'127.0.0.1'");
    std::string g = grants("brovan_u2");
    EXPECT_NE(g.find("SELECT, UPDATE ON"), std::string::npos) << g;

    traced.clear();
    // The old name is trimmed of its blanks; after the rename, only the new name can log in with
    // the same password.
    ASSERT_TRUE(srv->RenameUser(" brovan_u2 ", kHost, "brovan_u3"));
    EXPECT_EQ(traced.back(), "RENAME USER 'brovan_u2'@'127.0.0.1' TO 'brovan_u3'@'127.0.0.1'");
    EXPECT_TRUE(canConnect("brovan_u3", "pw2"));
    EXPECT_FALSE(canConnect("brovan_u2", "pw2"));

    traced.clear();
    // A "user@host" string is split, and the user part is sent without quotes.
    ASSERT_TRUE(srv->DropUser("brovan_u3@127.0.0.1"));
    EXPECT_EQ(traced.back(), "DROP USER brovan_u3@'127.0.0.1'");
    EXPECT_FALSE(canConnect("brovan_u3", "pw2"));

    // The quoted name must also work with the form of DropUser that takes user and host
    // separately.
    ASSERT_TRUE(srv->AddUser(kHost, "o'hara", "pw", "brovan_man"));
    ASSERT_TRUE(srv->DropUser("o'hara", kHost));
    EXPECT_FALSE(canConnect("o'hara", "pw"));
    EXPECT_TRUE(reported.empty());
}

// "_" and "%" in a database name are wildcards of GRANT: the grant names exactly the
// database given, and a revoke takes exactly that grant back.
TEST_F(AdminAccounts, AGrantNamesOneDatabaseNotAPattern) {
    // Both names match the GRANT pattern brovan_w_b, because "_" matches the "x" of the second
    // name.
    for (const char* d : {"brovan_w_b", "brovan_wxb"}) {
        ASSERT_TRUE(srv->Execute(std::string("CREATE DATABASE IF NOT EXISTS ") + d));
        ASSERT_TRUE(srv->Execute(std::string("CREATE TABLE IF NOT EXISTS ") + d + ".t (id INT)"));
    }
    ASSERT_TRUE(srv->AddUser(kHost, "brovan_u1", "pw", "brovan_w_b", false, {"SELECT"}));
    // A separate connection as the new account; each error number it raises is collected in
    // refused.
    auto u = TBrovanSrv::New(db.host, "brovan_u1", "pw", db.port, 0, "", {}, "u1");
    std::vector<int> refused;
    u->bOnError = [&](TBrovanSrv&, int n, bool, const std::optional<std::string>&) {
        refused.push_back(n);
    };
    // A read counts as allowed when the query added no error; the result is ended only if the
    // query returned one.
    auto canRead = [&](const std::string& table) {
        size_t before = refused.size();
        if (auto q = u->Query("SELECT * FROM " + table)) q->End();
        return refused.size() == before;
    };
    EXPECT_TRUE(canRead("brovan_w_b.t"));
    EXPECT_FALSE(canRead("brovan_wxb.t"));
    // 1142 is the server's table access denied error, raised only by the other database.
    EXPECT_EQ(refused, std::vector<int>{1142});
    ASSERT_TRUE(srv->RevokePrivileges(kHost, "brovan_u1", "brovan_w_b", {"SELECT"}));
    EXPECT_FALSE(canRead("brovan_w_b.t"));
    u->End();
    // After the user connection ends, srv becomes the default server again for the cleanup
    // statements.
    SETSERVERDEFAULT(srv);
    for (const char* d : {"brovan_w_b", "brovan_wxb"})
        srv->Execute(std::string("DROP DATABASE ") + d);
    EXPECT_TRUE(reported.empty());
}

// A password is used as given, blanks and all; account names keep their letter case.
TEST_F(AdminAccounts, PasswordsAndAccountNamesAsGiven) {
    // The password keeps its leading and trailing blanks, so the trimmed form is refused.
    ASSERT_TRUE(srv->AddUser(kHost, "Brovan_Mixed", " sp ", "brovan_man"));
    EXPECT_TRUE(canConnect("Brovan_Mixed", " sp "));
    EXPECT_FALSE(canConnect("Brovan_Mixed", "sp"));
    ASSERT_TRUE(srv->RenameUser("Brovan_Mixed", kHost, "Brovan_Mixed2"));
    EXPECT_TRUE(canConnect("Brovan_Mixed2", " sp "));
    EXPECT_FALSE(canConnect("Brovan_Mixed", " sp "));
    EXPECT_TRUE(reported.empty());
}

// A blank or empty user, or an empty host, makes each call return false before anything is traced
// or reported.
TEST_F(AdminAccounts, EmptyHostOrUserSendsNothing) {
    traced.clear();
    EXPECT_FALSE(srv->AddUser(kHost, "  ", "pw"));
    EXPECT_FALSE(srv->RevokePrivileges(kHost, ""));
    // cHost is cleared as well, so the empty-host call has no stored host either.
    srv->cHost.clear();
    EXPECT_FALSE(srv->AddUser("", "brovan_u1", "pw"));
    EXPECT_TRUE(traced.empty());
    EXPECT_TRUE(reported.empty());
}

TEST_F(AdminAccounts, AddUserCanCreateTheDatabaseFirst) {
    srv->Execute("DROP DATABASE IF EXISTS brovan_newdb");
    // True as the fifth argument creates the database first. With no privilege list, the grant
    // reads back as ALL PRIVILEGES.
    ASSERT_TRUE(srv->AddUser(kHost, "brovan_u1", "pw", "brovan_newdb", true));
    EXPECT_TRUE(srv->DBExist("brovan_newdb"));
    EXPECT_NE(grants("brovan_u1").find("ALL PRIVILEGES ON `brovan\\_newdb`.*"), std::string::npos);
    EXPECT_TRUE(srv->DeleteDB("brovan_newdb"));
    EXPECT_TRUE(reported.empty());
}

}  // namespace
