// The library over the embedded server, with no server process: the server starts inside
// this test program from a fresh data folder. The embedded server starts once per process,
// so the tests share one; the refused starts, which must come before any start, each run in
// a process of their own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "db/query.h"
#include "db/registry.h"
#include "db/row.h"
#include "db/server.h"
#include "test_server.h"

using namespace brovan;
namespace fs = std::filesystem;

namespace {

// The folder this process keeps its data folders in; removed when the process ends, after
// the embedded server has ended (its end was set up later, so it runs first). The name is
// kept in a buffer of its own: the process's other objects are gone by then.
char removeAtExit[4096];

const fs::path& workFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::current_path() / "embedded-XXXXXX").string();
        if (pattern.size() >= sizeof removeAtExit || !mkdtemp(pattern.data())) std::abort();
        pattern.copy(removeAtExit, pattern.size());
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(removeAtExit, ec);
        });
        return fs::path(pattern);
    }();
    return folder;
}

// A new, empty data folder; the server makes what it needs in it.
std::string freshDataFolder(const std::string& name) {
    fs::path dir = workFolder() / name;
    fs::create_directories(dir);
    return dir.string();
}

// Small enough to start quickly; the server's messages go to a file in its folder.
std::vector<std::string> argsFor(const std::string& dataFolder) {
    return {"--datadir=" + dataFolder, "--log-error=" + dataFolder + "/server.log",
            "--innodb-buffer-pool-size=8M", "--innodb-log-file-size=4M"};
}

// The arguments every test of this process starts (or reuses) the server with.
const std::vector<std::string>& serverArgs() {
    static const std::vector<std::string> args = argsFor(freshDataFolder("shared"));
    return args;
}

struct Recorder {
    std::vector<Reported> got;
    TBrovanSrv::ErrorCallback callback() {
        return [this](TBrovanSrv&, int n, bool internal, const std::optional<std::string>& x) {
            got.push_back({n, internal, x});
        };
    }
};

// A text column's value without the blanks the query pads it with to the column's width.
std::string unpadded(const Value& v) {
    std::string t = v.text();
    t.erase(t.find_last_not_of(' ') + 1);
    return t;
}

bool contains(const std::optional<std::string>& text, const std::string& part) {
    return text && text->find(part) != std::string::npos;
}

class EmbeddedTest : public ::testing::Test {
protected:
    void SetUp() override {
        srv = TBrovanSrv::Embedded({}, serverArgs(), {}, errors.callback());
        ASSERT_FALSE(srv->lError) << "the embedded server did not start; see " << serverArgs()[1];
        ASSERT_TRUE(srv->Execute("CREATE DATABASE IF NOT EXISTS shop"));
        ASSERT_TRUE(srv->SelectDB("shop"));
    }
    void TearDown() override {
        if (srv) srv->bOnError = {};
        _CLOSEHOSTS(std::string("ALL"));
    }

    Value scalar(const std::string& sql) {
        auto q = srv->Query(sql);
        Value v = q->FieldGet(1);
        q->End();
        return v;
    }

    Recorder errors;
    std::shared_ptr<TBrovanSrv> srv;
};

TEST_F(EmbeddedTest, CreatesInsertsQueriesAndEditsThroughARow) {
    ASSERT_TRUE(srv->Execute(
        "CREATE TABLE citas (idx INT AUTO_INCREMENT PRIMARY KEY, dstart DATE, start INT, "
        "endi INT, subject VARCHAR(60), texto TEXT) ENGINE=InnoDB"));
    ASSERT_TRUE(srv->hInsert("citas", {{"dstart", Date::fromYmd(2012, 9, 6)},
                                       {"start", 930},
                                       {"endi", 1000},
                                       {"subject", "Dentist"},
                                       {"texto", Value::memo("Room 4, bring the card")}}));
    ASSERT_TRUE(srv->hInsert("citas", {{"dstart", Date::fromYmd(2012, 9, 7)},
                                       {"start", 1400},
                                       {"endi", 1530},
                                       {"subject", "Señora Pérez"},
                                       {"texto", Value::memo("")}}));
    EXPECT_EQ(srv->LastInsertID(), 2);

    auto q = srv->Query("SELECT * FROM citas ORDER BY idx");
    ASSERT_EQ(q->RecCount(), 2);
    EXPECT_EQ(unpadded(q->FieldGet("subject")), "Dentist");
    EXPECT_EQ(q->FieldGet("start").toInt(), 930);
    EXPECT_EQ(q->FieldGet("dstart"), Value(Date::fromYmd(2012, 9, 6)));
    q->Skip();
    EXPECT_EQ(unpadded(q->FieldGet("subject")), "Señora Pérez");  // utf8mb4 both ways

    auto row = q->GetRowObj(1);
    (*row)["subject"] = "Dentist (moved)";
    (*row)["endi"] = 1030;
    EXPECT_TRUE(row->Save());
    q->End();
    EXPECT_EQ(unpadded(scalar("SELECT CONCAT(subject, '/', endi) FROM citas WHERE idx = 1")),
              "Dentist (moved)/1030");
    EXPECT_TRUE(errors.got.empty());
}

// Backup reads on a second connection of its own: on the embedded server that one must
// reach the same running server, not look for a server process.
TEST_F(EmbeddedTest, BacksUpAndRestoresWithNoServerProcess) {
    ASSERT_TRUE(srv->Execute("CREATE TABLE kept (id INT PRIMARY KEY, s TEXT, b BLOB)"));
    ASSERT_TRUE(
        srv->Execute("INSERT INTO kept VALUES (1, 'it''s \\r\\n a \\\\ line', X'00FF0D0A27'), "
                     "(2, '', NULL), (3, NULL, '')"));
    const std::string rows =
        "SELECT GROUP_CONCAT(id, ':', COALESCE(HEX(s), 'null'), ':', "
        "COALESCE(HEX(b), 'null') ORDER BY id) FROM kept";
    const std::string before = scalar(rows).text();
    const std::string file = (workFolder() / "kept.sql").string();
    EXPECT_FALSE(srv->Backup({"kept"}, file, /*lDrop=*/true, /*lOverwrite=*/true));
    ASSERT_FALSE(srv->lError);
    ASSERT_TRUE(srv->Execute("DROP TABLE kept"));
    EXPECT_TRUE(srv->Restore(file));
    EXPECT_EQ(scalar(rows).text(), before);
    EXPECT_TRUE(errors.got.empty());
}

TEST_F(EmbeddedTest, AnotherServerWithTheSameArgumentsSharesTheRunningOne) {
    ASSERT_TRUE(srv->Execute("CREATE TABLE shared_t (n INT)"));
    ASSERT_TRUE(srv->Execute("INSERT INTO shared_t VALUES (7)"));
    Recorder other;
    auto second = TBrovanSrv::Embedded("shop", serverArgs(), {}, other.callback(), "second");
    ASSERT_FALSE(second->lError);
    EXPECT_EQ(GETSERVERDEFAULT(), second);
    auto q = second->Query("SELECT n FROM shared_t");
    EXPECT_EQ(q->FieldGet("n").toInt(), 7);
    q->End();

    // A server runs once per process: other arguments cannot get another one.
    auto refused = TBrovanSrv::Embedded("shop", argsFor(freshDataFolder("other")), {},
                                        other.callback(), "refused");
    EXPECT_TRUE(refused->lError);
    EXPECT_EQ(refused->hMysql, nullptr);
    EXPECT_EQ(GETSERVERFROMNAME("refused"), refused);
    ASSERT_EQ(other.got.size(), 1u);
    EXPECT_EQ(other.got[0].number, kEmbeddedUnavailableError);
    EXPECT_TRUE(other.got[0].internal);
    EXPECT_TRUE(contains(other.got[0].extra, "other arguments")) << other.got[0].extra.value_or("");

    // The running server is untouched by the refusal.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM shared_t").toInt(), 1);
    EXPECT_TRUE(srv->Execute("DROP TABLE shared_t"));
}

TEST_F(EmbeddedTest, AFailedConnectIsReportedAndTheServerStaysUp) {
    Recorder other;
    auto bad = TBrovanSrv::Embedded("no_such_db", serverArgs(), {}, other.callback());
    EXPECT_TRUE(bad->lError);
    ASSERT_EQ(other.got.size(), 1u);
    EXPECT_EQ(other.got[0].number, 1049);  // unknown database: the server's own report
    EXPECT_FALSE(other.got[0].internal);

    auto again = TBrovanSrv::Embedded("shop", serverArgs(), {}, other.callback());
    EXPECT_FALSE(again->lError);
    EXPECT_EQ(again->cDBName, "shop");
    EXPECT_EQ(other.got.size(), 1u);

    // Choosing an unknown database later is refused and said the same way.
    EXPECT_FALSE(again->SelectDB("no_such_db"));
    ASSERT_EQ(other.got.size(), 2u);
    EXPECT_EQ(other.got[1].number, 1049);
    EXPECT_EQ(again->cDBName, "");
}

TEST_F(EmbeddedTest, ReconnectingStaysOnTheEmbeddedServer) {
    EXPECT_FALSE(srv->lReConnect);
    ASSERT_TRUE(srv->Execute("CREATE TABLE IF NOT EXISTS reconnect_t (n INT)"));
    auto q = srv->Query("SELECT COUNT(*) AS c FROM reconnect_t");
    srv->ReConnect();  // a new in-process connection; the open query runs again on it
    EXPECT_TRUE(srv->Ping());
    EXPECT_NE(srv->GetServerInfo().find("embedded"), std::string::npos);
    EXPECT_EQ(q->FieldGet("c").toInt(), 0);
    q->End();
    // Idle time does not make the library think the connection died.
    srv->nPingAfterIdle = 0;
    EXPECT_TRUE(srv->Execute("DROP TABLE reconnect_t"));
    EXPECT_TRUE(errors.got.empty());
}

// The server runs in this process, and so a remote server is reachable through it too.
TEST_F(EmbeddedTest, ReachesARemoteServerOnceTheEmbeddedOneRuns) {
    REQUIRE_TEST_DB(db);
    Recorder other;
    auto remote = TBrovanSrv::New(db.host, db.user, db.password, db.port, 0, {}, other.callback());
    ASSERT_FALSE(remote->lError);
    EXPECT_EQ(remote->GetServerInfo().find("embedded"), std::string::npos);
    auto q = remote->Query("SELECT 'Pérez' AS t");
    EXPECT_EQ(unpadded(q->FieldGet("t")), "Pérez");
    q->End();
    EXPECT_TRUE(other.got.empty());
}

// Both libraries in one process would clash over the same function names.
TEST(EmbeddedLinkTest, OnlyTheEmbeddedServerLibraryIsLoaded) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    bool embedded = false;
    while (std::getline(maps, line)) {
        EXPECT_EQ(line.find("libmariadb.so"), std::string::npos) << line;
        if (line.find("libmariadbd.so") != std::string::npos) embedded = true;
    }
    EXPECT_TRUE(embedded);
}

// A start refused before it began leaves the server startable; one the server itself
// refused cannot be tried again in the process. Each case runs in a fresh process.
struct RefusedStart {
    const char* name;
    std::vector<std::string> (*args)();
    const char* says;
    bool laterStartWorks;
};

const RefusedStart kRefusedStarts[] = {
    {"no data folder", [] { return std::vector<std::string>{"--skip-grant-tables"}; },
     "no data folder", true},
    {"missing data folder", [] { return argsFor((workFolder() / "does-not-exist").string()); },
     "does not exist", true},
    {"unknown option",
     [] {
         auto a = argsFor(freshDataFolder("bad-option"));
         a.push_back("--no-such-option-here");
         return a;
     },
     "did not start", false},
};

// Exits 0 when the case behaves, else 1 after saying what went wrong.
[[noreturn]] void runRefusedStart(const RefusedStart& c) {
    auto fail = [](const std::string& why) {
        std::printf("%s\n", why.c_str());  // standard error may be the server's log by now
        std::fflush(stdout);
        std::_Exit(1);
    };
    Recorder r;
    auto s = TBrovanSrv::Embedded("", c.args(), {}, r.callback());
    if (!s->lError || s->hMysql) fail("the start was not refused");
    if (r.got.size() != 1 || r.got[0].number != kEmbeddedUnavailableError || !r.got[0].internal ||
        !contains(r.got[0].extra, c.says))
        fail("not reported as 9051 saying \"" + std::string(c.says) + "\"");
    auto later = TBrovanSrv::Embedded("", argsFor(freshDataFolder("later")), {}, r.callback());
    if (later->lError == c.laterStartWorks)
        fail(c.laterStartWorks ? "a later start failed" : "a later start was not refused");
    _CLOSEHOSTS(std::string("ALL"));
    std::exit(0);
}

TEST(EmbeddedStartTest, RefusedStartsSayWhy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : kRefusedStarts) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(runRefusedStart(c), ::testing::ExitedWithCode(0), "");
    }
}

// Before the embedded server runs, a connection to a remote server would start it on the
// machine's own option files and data folder: it is refused instead.
TEST(EmbeddedStartTest, RemoteConnectionBeforeTheStartIsRefused) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Recorder r;
            auto s = TBrovanSrv::New("127.0.0.1", "nobody", "x", 1, 0, {}, r.callback());
            bool ok = s->lError && r.got.size() == 1 &&
                      r.got[0].number == kEmbeddedUnavailableError &&
                      contains(r.got[0].extra, "start the embedded server first");
            auto later = TBrovanSrv::Embedded("", serverArgs(), {}, r.callback());
            ok = ok && !later->lError;
            _CLOSEHOSTS(std::string("ALL"));
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
