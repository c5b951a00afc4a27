// Eight threads, each on a connection of its own, insert and read in a loop while the
// process-wide settings change under them. Run under ThreadSanitizer by scripts/tsan.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "db/error.h"
#include "db/query.h"
#include "db/registry.h"
#include "db/server.h"
#include "db/switches.h"
#include "db/transaction.h"
#include "test_server.h"

using namespace brovan;

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 40;

}  // namespace

TEST(ThreadsTest, EightConnectionsInsertAndReadAtOnce) {
    REQUIRE_TEST_DB(db);
    {
        auto setup = TBrovanSrv::New(db.host, db.user, db.password, db.port, 0, "brovan_man");
        ASSERT_FALSE(setup->lError);
        ASSERT_TRUE(setup->Execute("DROP TABLE IF EXISTS t_threads"));
        ASSERT_TRUE(
            setup->Execute("CREATE TABLE t_threads (id INT AUTO_INCREMENT PRIMARY KEY, worker INT, "
                           "round INT, note VARCHAR(40), INDEX (worker))"));
        setup->End();
    }
    // Reports of every thread reach one handler at once.
    std::atomic<int> handled = 0;
    ErrorHandler previous = setErrorHandler([&](const ErrorRecord&) { ++handled; });

    std::atomic<bool> done = false;
    std::atomic<int> failures = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < kThreads; ++w) {
        workers.emplace_back([&, w] {
            // Made here: the registry and the default server change from every thread.
            auto srv = TBrovanSrv::New(db.host, db.user, db.password, db.port, 0, "brovan_man");
            if (srv->lError) {
                ++failures;
                return;
            }
            for (int round = 0; round < kRounds; ++round) {
                auto t = srv->Transaction();
                bool ok = srv->hInsert(
                    "t_threads",
                    {{"worker", w}, {"round", round}, {"note", "O'Brien " + std::to_string(w)}});
                ok = ok && t.Commit();
                auto q = srv->Query(
                    "SELECT COUNT(*) AS n, MAX(round) AS last FROM t_threads "
                    "WHERE worker = " +
                    std::to_string(w));
                ok = ok && q->Get<long long>("n") == round + 1 && q->Get<int>("last") == round;
                // The same through a prepared statement, whose rows each thread keeps (and
                // whose storage it reuses) on its own.
                auto bound = srv->Query(
                    "SELECT COUNT(*) AS n, MAX(round) AS last FROM t_threads WHERE worker = ?",
                    {w});
                ok = ok && bound && bound->GetInt("n") == round + 1 &&
                     bound->FieldGet("last").toInt() == round;
                if (bound) bound->End();
                q->Get<std::optional<int>>("no_such_column");  // a report of its own
                q->End();
                if (!ok) ++failures;
            }
            srv->End();
        });
    }
    // Meanwhile the settings, the handler and the language change.
    std::thread changer([&] {
        while (!done) {
            B_SETPADRIGHT(false);
            B_SETPADRIGHT(true);
            BRV_SETLANGUAGE("ES");
            BRV_SETLANGUAGE("EN");
            TBrovanSrv::nDefaultReadTimeout = 120;
            setErrorHandler([&](const ErrorRecord&) { ++handled; });
            for (auto& s : registeredServers()) (void)s->cNameHost.size();
            (void)GETSERVERDEFAULT();
            std::this_thread::yield();
        }
    });
    for (auto& t : workers) t.join();
    done = true;
    changer.join();
    setErrorHandler(std::move(previous));

    EXPECT_EQ(failures, 0);
    EXPECT_EQ(handled, kThreads * kRounds);  // one report for each missing column read
    auto check = TBrovanSrv::New(db.host, db.user, db.password, db.port, 0, "brovan_man");
    auto q = check->Query("SELECT COUNT(*), COUNT(DISTINCT worker, round) FROM t_threads");
    EXPECT_EQ(q->FieldGet(1).toInt(), kThreads * kRounds);
    EXPECT_EQ(q->FieldGet(2).toInt(), kThreads * kRounds);
    q->End();
    check->Execute("DROP TABLE t_threads");
    check->End();
}
