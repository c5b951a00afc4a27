/*
 * Exercises the server object against a live test database. It covers naming and the registry of
 * servers, failed connections, error routing, query ids and ending, database selection, batches
 * with and without a transaction, silent reconnection, table selection and the embedded
 * constructor. Most tests use the DbTest fixture, whose server records each bOnError call in
 * reported. The rest build servers with TBrovanSrv::New and skip when the test database is not
 * configured. A server's errors go to its bOnError callback or, when that is empty, to the
 * process-wide handler that RecordingHandler captures.
 */
#include <gtest/gtest.h>

#include "db/registry.h"
#include "test_server.h"

using namespace brovan;

TEST_F(DbTest, UnnamedServersAreNamedInOrderAndRegistered) {
    // nServerId is the number the next unnamed server will take. With next = 7 the first unnamed
    // server is TEMP7 and the one after the named server is TEMP8, so a named server uses up no
    // number.
    int next = TBrovanSrv::nServerId;
    auto a = connect();
    auto named = connect("Other");
    auto b = connect();
    EXPECT_EQ(a->cNameHost, "TEMP" + std::to_string(next));
    EXPECT_EQ(b->cNameHost, "TEMP" + std::to_string(next + 1));
    // The default server is the one made last.
    EXPECT_EQ(GETSERVERDEFAULT(), b);
    // Lookup by name ignores case, for given and generated names alike.
    EXPECT_EQ(GETSERVERFROMNAME("other"), named);
    EXPECT_EQ(GETSERVERFROMNAME("temp" + std::to_string(next)), a);
    // No name finds no server, not the default.
    EXPECT_EQ(GETSERVERFROMNAME(std::nullopt), nullptr);

    // Renaming replaces the registered name, so the new name is found and the old one no longer
    // is.
    named->SetNameServer("main");
    EXPECT_EQ(GETSERVERFROMNAME("MAIN"), named);
    EXPECT_EQ(GETSERVERFROMNAME("Other"), nullptr);

    // _SELECTHOST makes the named server the default and returns its name as registered, not as
    // typed.
    EXPECT_EQ(_SELECTHOST(std::string("Main")), "main");
    EXPECT_EQ(GETSERVERDEFAULT(), named);
    for (auto& s : {a, named, b}) s->End();
    // End takes a server out of the registry.
    EXPECT_EQ(GETSERVERFROMNAME("main"), nullptr);
}

TEST(ServerFailureTest, WrongPasswordStillMakesARegisteredDefaultServer) {
    REQUIRE_TEST_DB(db);
    const std::string secret = "Wr0ng-Secret-pw";
    RecordingHandler handler;
    std::vector<std::string> trace;
    // A refused login still returns a server object, flagged with lError and without a handle.
    // That server is registered under its given name and becomes the default.
    auto s = TBrovanSrv::New(db.host, db.user, secret, db.port, 0, "brovan_man", {}, "refused");
    s->bDebug = [&](const std::string& t, const std::string&, int) { trace.push_back(t); };
    EXPECT_TRUE(s->lError);
    EXPECT_EQ(s->hMysql, nullptr);
    EXPECT_EQ(GETSERVERDEFAULT(), s);
    EXPECT_EQ(GETSERVERFROMNAME("REFUSED"), s);
    // With no error callback the refusal reaches the handler once, as a MYSQL record.
    ASSERT_EQ(handler.records.size(), 1u);
    EXPECT_EQ(handler.records[0].subsystem, "MYSQL");
    EXPECT_EQ(handler.records[0].subcode, kAccessDeniedError);
    EXPECT_NE(handler.records[0].description.find("Access denied"), std::string::npos);

    // Without a connection a statement is the argument error, then 9039.
    EXPECT_FALSE(s->SqlQuery("SELECT 1"));
    // The statement on the server without a connection adds two more records, the first from
    // subsystem BASE.
    ASSERT_EQ(handler.records.size(), 3u);
    EXPECT_EQ(handler.records[1].subsystem, "BASE");
    EXPECT_EQ(handler.records[1].subcode, 2020);
    EXPECT_EQ(handler.records[2].subcode, kNoConnectionError);
    // Neither the records nor the trace may hold the password given to New.
    for (const auto& r : handler.records) {
        EXPECT_EQ(r.description.find(secret), std::string::npos);
        EXPECT_EQ(r.operation.find(secret), std::string::npos);
    }
    for (const auto& t : trace) EXPECT_EQ(t.find(secret), std::string::npos);
    s->End();
    EXPECT_EQ(GETSERVERFROMNAME("refused"), nullptr);
}

TEST(ServerFailureTest, FailedConnectionGoesToTheErrorCallback) {
    REQUIRE_TEST_DB(db);
    std::vector<Reported> got;
    // An error callback passed to New receives the connection failure itself, as a server error
    // rather than an internal one.
    auto s = TBrovanSrv::New(
        db.host, db.user, db.password, db.port, 0, "no_such_database_here",
        [&](TBrovanSrv&, int n, bool internal, const std::optional<std::string>& extra) {
            got.push_back({n, internal, extra});
        });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].number, 1049);  // unknown database
    EXPECT_FALSE(got[0].internal);
    EXPECT_TRUE(s->lError);
    s->End();
}

TEST_F(DbTest, StatementErrorsReachTheCallback) {
    int after = 0;
    std::vector<std::string> sent;
    srv->bOnAfterQuery = [&](TBrovanSrv& s, const std::string& sql) {
        EXPECT_EQ(&s, srv.get());
        sent.push_back(sql);
        ++after;
    };
    srv->bDebug = [&](const std::string&, const std::string&, int) {};

    // A server-side syntax error reaches bOnError once, without extra text, and sets lError.
    EXPECT_FALSE(srv->SqlQuery("SELEC 1"));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].number, 1064);
    EXPECT_FALSE(reported[0].internal);
    EXPECT_FALSE(reported[0].extra.has_value());
    EXPECT_TRUE(srv->lError);

    // Empty and all-blank statements are refused before sending and reported as internal errors.
    for (const char* empty : {"", "   "}) {
        EXPECT_FALSE(srv->SqlQuery(empty));
        EXPECT_EQ(reported.back().number, kEmptyStatementError);
        EXPECT_TRUE(reported.back().internal);
    }
    EXPECT_EQ(reported.size(), 3u);
    // bOnAfterQuery runs only for the one statement that was sent, so its count stays 1.
    EXPECT_EQ(after, 1);  // empty statements are not sent
    EXPECT_EQ(sent, std::vector<std::string>{"SELEC 1"});

    // A pending internal error is reported once only.
    EXPECT_TRUE(srv->Execute("DO 1"));
    // CheckError after a successful statement adds no report, so the earlier errors are not
    // reported again.
    srv->CheckError();
    EXPECT_EQ(reported.size(), 3u);
    EXPECT_FALSE(srv->lError);
    EXPECT_TRUE(srv->Ping());
    EXPECT_FALSE(srv->GetServerInfo().empty());
    EXPECT_FALSE(srv->GetClientInfo().empty());
}

TEST_F(DbTest, WithoutCallbackErrorsReachTheGlobalHandler) {
    srv->bOnError = {};
    RecordingHandler handler;
    // With bOnError empty, a server error becomes a MYSQL record and the empty statement a TBROVAN
    // record with the fixed internal-error text.
    EXPECT_FALSE(srv->SqlQuery("SELECT * FROM no_such_table_here"));
    EXPECT_FALSE(srv->SqlQuery(""));
    ASSERT_EQ(handler.records.size(), 2u);
    EXPECT_EQ(handler.records[0].subsystem, "MYSQL");
    EXPECT_EQ(handler.records[0].subcode, kUnknownTableError);
    EXPECT_EQ(handler.records[1].subsystem, "TBROVAN");
    EXPECT_EQ(handler.records[1].description, "Internal Error:Empty Statement ");
    EXPECT_TRUE(srv->lError);
    // The empty statement never reached the server, so the code read is still the one left by the
    // missing-table statement.
    EXPECT_EQ(srv->ErrorNo(), 1146u);  // the connection's last error, and lError cleared
    EXPECT_FALSE(srv->lError);
}

TEST_F(DbTest, QueryIdsAndEndingOpenQueries) {
    auto a = srv->Query("SELECT 1");
    auto b = srv->Query("SELECT 2");
    auto c = srv->Query("SELECT 3");
    // Query ids rise by one for each query made.
    EXPECT_EQ(b->nQryId, a->nQryId + 1);
    EXPECT_EQ(c->nQryId, b->nQryId + 1);
    EXPECT_EQ(srv->aQueries().size(), 3u);
    // Ending one query removes it from its server's list and frees its result handle.
    b->End();
    EXPECT_EQ(srv->aQueries().size(), 2u);
    EXPECT_EQ(b->hResult, nullptr);

    auto other = connect("second");
    auto d = other->Query("SELECT 4");
    EXPECT_EQ(d->nQryId, c->nQryId + 1);  // ids run across servers

    // Ending a server ends its open queries, closes its connection and unregisters it. A second
    // End then finds nothing to do.
    other->End();
    EXPECT_TRUE(other->aQueries().empty());
    EXPECT_EQ(d->hResult, nullptr);
    EXPECT_EQ(other->hMysql, nullptr);
    EXPECT_EQ(GETSERVERFROMNAME("second"), nullptr);
    other->End();  // nothing left to do

    // A query dropped without End leaves its server's list.
    { auto e = srv->Query("SELECT 5"); }
    // e was destroyed at the closing brace, so only a and c remain.
    EXPECT_EQ(srv->aQueries().size(), 2u);
}

TEST_F(DbTest, CloseHostsAllAndUnknownHosts) {
    auto x = connect("x1");
    auto y = connect("x2");
    RecordingHandler handler;
    // An unknown name given to _CLOSEHOSTS or to _SELECTHOST gives a kServerNameError record, and
    // _SELECTHOST also returns no name.
    _CLOSEHOSTS(std::string("no such"));
    EXPECT_EQ(_SELECTHOST(std::string("nobody")), std::nullopt);
    ASSERT_EQ(handler.records.size(), 2u);
    for (const auto& r : handler.records) {
        EXPECT_EQ(r.subcode, kServerNameError);
        EXPECT_EQ(r.description, "Internal Error:Invalid Host ");
    }
    // The name is trimmed and read as the word for every server, so the fixture's own server is
    // closed as well.
    _CLOSEHOSTS(std::string(" all "));
    EXPECT_TRUE(registeredServers().empty());
    EXPECT_EQ(x->hMysql, nullptr);
    EXPECT_EQ(y->hMysql, nullptr);
    EXPECT_EQ(srv->hMysql, nullptr);
    // Clearing srv makes TearDown return at once, since its server was already closed here.
    srv = nullptr;
}

TEST_F(DbTest, SelectDbAndLastInsertId) {
    // A blank name is refused before the server is asked. An unknown database is refused by the
    // server and leaves cDBName empty.
    EXPECT_FALSE(srv->SelectDB("  "));
    EXPECT_EQ(reported.back().number, kEmptyDatabaseNameError);
    EXPECT_FALSE(srv->SelectDB("no_such_db_x"));
    EXPECT_EQ(srv->cDBName, "");
    EXPECT_EQ(reported.back().number, 1049);
    // The name is trimmed before use and stored trimmed.
    EXPECT_TRUE(srv->SelectDB(" brovan_man "));
    EXPECT_EQ(srv->cDBName, "brovan_man");

    // makeTable drops and recreates the table, so its auto-increment starts at 1. The first insert
    // gives ids 1 and 2, the second gives 3, and LastInsertID returns the id of the latest insert.
    makeTable("t_lastid", "id INT AUTO_INCREMENT PRIMARY KEY, v INT");
    ASSERT_TRUE(srv->Execute("INSERT INTO t_lastid (v) VALUES (1), (2)"));
    ASSERT_TRUE(srv->Execute("INSERT INTO t_lastid (v) VALUES (3)"));
    EXPECT_EQ(srv->LastInsertID(), 3);
}

TEST_F(DbTest, MultiQueryCommitsInOneTransaction) {
    makeTable("t_multi", "id INT PRIMARY KEY, v INT");
    std::vector<std::string> trace;
    srv->bDebug = [&](const std::string& t, const std::string&, int) { trace.push_back(t); };
    std::vector<std::pair<int, int>> progress;
    // Empty and blank entries are skipped.
    EXPECT_TRUE(srv->MultiQuery(
        {"INSERT INTO t_multi VALUES (1, 10)", "", "   ", "UPDATE t_multi SET v = 11 WHERE id = 1"},
        true, [&](int pos, int total) { progress.emplace_back(pos, total); }));
    // Progress is reported only for the two statements sent. The first number is the entry's
    // 1-based place in the given list, so the UPDATE after two blank entries is at 4.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {4, 3}}));
    // The trace brackets the sent statements with the transaction's start and end and shows
    // nothing for the blank entries.
    EXPECT_EQ(trace,
              (std::vector<std::string>{"BEGIN", "INSERT INTO t_multi VALUES (1, 10)",
                                        "UPDATE t_multi SET v = 11 WHERE id = 1", "COMMITED"}));
    EXPECT_EQ(scalar("SELECT v FROM t_multi WHERE id = 1").toInt(), 11);
    EXPECT_TRUE(reported.empty());

    // An empty list is refused with its own internal error.
    EXPECT_FALSE(srv->MultiQuery({}));
    EXPECT_EQ(reported.back().number, kMultiQueryArrayError);
}

// A script may hold statements that give rows; they must not block the next statement.
TEST_F(DbTest, MultiQueryGoesOnAfterStatementsThatGiveRows) {
    makeTable("t_multi", "id INT PRIMARY KEY, v INT");
    // Each pass runs once with and once without a transaction. The table is emptied first, so the
    // count of 1 comes from that pass alone.
    for (bool transaction : {true, false}) {
        SCOPED_TRACE(transaction);
        ASSERT_TRUE(srv->Execute("DELETE FROM t_multi"));
        EXPECT_TRUE(srv->MultiQuery({"SELECT 1", "SELECT 2, 3",
                                     "INSERT INTO t_multi VALUES (1, 10)", "SELECT * FROM t_multi"},
                                    transaction));
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_multi").toInt(), 1);
        EXPECT_TRUE(reported.empty());
    }
}

// With an error callback the callback is told of the failed statement and of the failed
// batch. In a transaction nothing stays; without one, what ran before the failure stays
// and nothing after it runs.
TEST_F(DbTest, MultiQueryWithCallbackStopsAtTheFirstFailure) {
    makeTable("t_multi", "id INT PRIMARY KEY, v INT");
    for (bool transaction : {true, false}) {
        SCOPED_TRACE(transaction);
        reported.clear();
        ASSERT_TRUE(srv->Execute("DELETE FROM t_multi"));
        EXPECT_FALSE(srv->MultiQuery(
            {"INSERT INTO t_multi VALUES (1, 10)", "INSERT INTO t_multi VALUES (1, 20)",
             "INSERT INTO t_multi VALUES (3, 30)"},
            transaction));
        // The duplicate key in the second INSERT gives two reports: the statement's own error and
        // the batch's failure.
        ASSERT_EQ(reported.size(), 2u);
        EXPECT_EQ(reported[0].number, kDuplicateKeyError);  // duplicate key
        EXPECT_EQ(reported[1].number, kMultiQueryError);
        // The batch's report names the statement and the server's own error.
        EXPECT_EQ(reported[1].extra.value_or("").rfind("INSERT INTO t_multi VALUES (1, 20) "
                                                       "[MYSQL/1062 Duplicate entry '1'",
                                                       0),
                  0u)
            << reported[1].extra.value_or("");
        // In a transaction the first INSERT is rolled back, so the sum is 0. Without one it stays
        // and the sum is 10; had the third INSERT run, it would be 40.
        EXPECT_EQ(scalar("SELECT COALESCE(SUM(v), 0) FROM t_multi").toInt(), transaction ? 0 : 10);
    }
}

TEST_F(DbTest, MultiQueryRollsBackWhenAStatementFails) {
    makeTable("t_multi", "id INT PRIMARY KEY, v INT");
    srv->bOnError = {};
    RecordingHandler handler;
    EXPECT_FALSE(
        srv->MultiQuery({"INSERT INTO t_multi VALUES (1, 10)", "INSERT INTO t_multi VALUES (1, 20)",
                         "INSERT INTO t_multi VALUES (3, 30)"}));
    // Without a callback the handler gets one record, for the batch only. Its description carries
    // the failed statement and the server's error.
    ASSERT_EQ(handler.records.size(), 1u);
    EXPECT_EQ(handler.records[0].subcode, kMultiQueryError);
    EXPECT_EQ(handler.records[0].description.rfind(
                  "Internal Error:MultiQuery Faulire INSERT INTO t_multi VALUES (1, 20) "
                  "[MYSQL/1062 Duplicate entry '1'",
                  0),
              0u)
        << handler.records[0].description;
    // The first INSERT was rolled back, so no rows remain.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM t_multi").toInt(), 0);

    // The trap is gone afterwards: errors reach the handler again.
    srv->SqlQuery("SELEC 1");
    EXPECT_EQ(handler.records.size(), 2u);
}

// The server drops the connection (killed from a second connection): the next statement
// finds it dead before sending, goes out on a new connection and open queries are loaded
// again; nothing is reported, as nothing was lost.
TEST_F(DbTest, ReconnectsSilentlyAfterTheServerDroppedTheConnection) {
    makeTable("t_rc", "id INT");
    ASSERT_TRUE(srv->Execute("INSERT INTO t_rc VALUES (1), (2)"));
    auto open = srv->Query("SELECT id FROM t_rc ORDER BY id");
    // The open query is placed on its second row so the test can show that the position survives
    // the reload.
    open->GoTo(2);
    long long id = scalar("SELECT CONNECTION_ID()").toInt();

    auto killer = connect("killer");
    // KILL from a second connection makes the server drop the fixture's connection.
    ASSERT_TRUE(killer->Execute("KILL " + std::to_string(id)));
    killer->End();

    // The statement succeeds on a new connection with nothing reported, and the new CONNECTION_ID
    // differs from the killed one.
    EXPECT_TRUE(srv->Execute("DO 1"));
    EXPECT_TRUE(reported.empty()) << reported[0].number;
    EXPECT_NE(scalar("SELECT CONNECTION_ID()").toInt(), id);
    // The open query was loaded again on the new connection: it still has two rows and still sits
    // on row 2.
    EXPECT_EQ(open->RecCount(), 2);
    EXPECT_EQ(open->RecNo(), 2);
    EXPECT_EQ(open->FieldGet("id").toInt(), 2);

    // With reconnection off the loss is reported.
    srv->lReConnect = false;
    id = scalar("SELECT CONNECTION_ID()").toInt();
    killer = connect("killer");
    ASSERT_TRUE(killer->Execute("KILL " + std::to_string(id)));
    killer->End();
    EXPECT_FALSE(srv->Execute("DO 1"));
    ASSERT_EQ(reported.size(), 1u);
    // Either lost-connection code is accepted.
    EXPECT_TRUE(reported[0].number == kServerGoneError || reported[0].number == kServerLostError)
        << reported[0].number;
    // Reconnection is switched back on so TearDown, which runs statements on this server, can
    // reconnect.
    srv->lReConnect = true;
}

// When the new connection cannot be made either, the failure is reported once per
// statement instead of reconnecting over and over; open queries keep their rows until a
// new connection loads them again.
TEST_F(DbTest, FailedReconnectionIsReportedNotRepeated) {
    auto open = srv->Query("SELECT 1 AS one");
    long long id = scalar("SELECT CONNECTION_ID()").toInt();
    int goodPort = srv->nPort;
    // Port 1 makes the reconnection fail. It is set before the kill so the next statement's
    // reconnection uses it.
    srv->nPort = 1;  // nothing listens there
    auto killer = connect("killer");
    ASSERT_TRUE(killer->Execute("KILL " + std::to_string(id)));
    killer->End();

    // Two rounds show that each statement reports the failure once and the second round reports no
    // more.
    for (int i = 0; i < 2; ++i) {
        reported.clear();
        EXPECT_FALSE(srv->Execute("DO 1"));
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].number, 2002);  // cannot connect
    }
    // The open query still answers from the rows it already holds.
    EXPECT_EQ(open->FieldGet("one"), Value(1));

    srv->nPort = goodPort;
    // With the port restored, the next statement reconnects and succeeds.
    EXPECT_TRUE(srv->Execute("DO 1"));  // reconnects
    EXPECT_TRUE(srv->Ping());
    EXPECT_EQ(open->FieldGet("one"), Value(1));
    EXPECT_NE(scalar("SELECT CONNECTION_ID()").toInt(), id);
}

TEST_F(DbTest, SelectTableOnTheDefaultServer) {
    SETSERVERDEFAULT(srv);
    // A null server means the default server, set just before. The column names in the generated
    // SELECT are lower-cased, and the WHERE keeps no rows.
    auto q = _SELECTTABLE(nullptr, {Value(ValueArray{"Idx", "subject"})}, {"citas"}, "idx < 0");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->cQuery, "SELECT idx, subject FROM citas WHERE idx < 0");
    EXPECT_EQ(q->aColumns, (std::vector<std::string>{"idx", "subject"}));
    EXPECT_EQ(q->FCount(), 2);
    // VERIFYVALUE gives Value(12) for the text "12" in column 1.
    EXPECT_EQ(VERIFYVALUE(*q, 1, "12"), Value(12));
    EXPECT_TRUE(reported.empty());
}

// This library has no embedded server: Embedded says so and makes a failed server, as New
// does for a refused connection.
TEST(ServerFailureTest, EmbeddedIsRefusedWithoutTheEmbeddedLibrary) {
    RecordingHandler handler;
    // The language is Spanish only while Embedded runs, so its message is in Spanish, and English
    // is set back at once.
    BRV_SETLANGUAGE("ES");
    auto s = TBrovanSrv::Embedded("shop", {"--datadir=/nowhere"}, {}, {}, "inproc");
    BRV_SETLANGUAGE("EN");
    EXPECT_TRUE(s->lError);
    EXPECT_EQ(s->hMysql, nullptr);
    // Embedded leaves reconnection off for the failed server.
    EXPECT_FALSE(s->lReConnect);
    EXPECT_EQ(GETSERVERDEFAULT(), s);
    EXPECT_EQ(GETSERVERFROMNAME("INPROC"), s);
    ASSERT_EQ(handler.records.size(), 1u);
    EXPECT_EQ(handler.records[0].subsystem, "TBROVAN");
    EXPECT_EQ(handler.records[0].subcode, kNoEmbeddedError);
    EXPECT_NE(handler.records[0].description.find("no tiene servidor incrustado"),
              std::string::npos);
    EXPECT_NE(handler.records[0].description.find("brovan-embedded"), std::string::npos);
    // Later use names the same cause, not a lack of memory.
    EXPECT_FALSE(s->SqlQuery("SELECT 1"));
    // The later statement adds two more records, and the last names the missing embedded server
    // again.
    ASSERT_EQ(handler.records.size(), 3u);
    EXPECT_EQ(handler.records[2].subcode, kNoEmbeddedError);
    s->End();
}
