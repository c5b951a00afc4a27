/*
 * Times single-row appointment inserts against the private server and the cluster, and times
 * failover on the cluster. `prepare` opens a connection and leaves an empty `bench_citas` table
 * shaped like `citas`. `insertAppointments` runs one `hInsert` per iteration, then drops the table
 * and ends the connection, so the connection it is given is used up. `BM_Failover` does its own
 * timing. It measures from a SIGKILL of node 1's process to the first insert that succeeds
 * afterwards. Between iterations, outside the timing, it restarts the node with the cluster script
 * and reconnects.
 */
#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "../../tests/db/cluster_env.h"
#include "bench_settings.h"
#include "db/server.h"

using namespace brovan;

// Appointments written one statement at a time on the private server and on the three-node
// cluster, and the time from killing the node a connection uses to the next statement that
// succeeds. Needs the private server (MIREL_TEST_DB_*) and the cluster
// (MIREL_TEST_CLUSTER_PORTS/_DIR) as scripts/test.sh starts them; the failover benchmark
// stops node 1 and starts it again afterwards.

namespace {

const char* const kTable = "bench_citas";

// Returns null when the connection reports an error, and callers turn null into a skip. `CREATE
// ... LIKE citas` needs `citas` to exist in that database. The `DELETE` clears rows left by an
// earlier run that did not reach the `DROP`.
std::shared_ptr<TBrovanSrv> prepare(const std::string& hosts, const std::string& user,
                                    const std::string& password, int port) {
    auto srv = TBrovanSrv::New(hosts, user, password, port, 131072, "brovan_man");
    if (srv->lError) return nullptr;
    srv->Execute(std::string("CREATE TABLE IF NOT EXISTS ") + kTable + " LIKE citas");
    srv->Execute(std::string("DELETE FROM ") + kTable);
    return srv;
}

void insertAppointments(benchmark::State& state, const std::shared_ptr<TBrovanSrv>& srv) {
    if (!srv) {
        state.SkipWithError("no server: set MIREL_TEST_DB_* / MIREL_TEST_CLUSTER_*");
        return;
    }
    // Values cycle with `n`, and only the subject is unique. For example, n=13 gives the date
    // today+13, start 1100 and endi 1200.
    Date day = Date::today();
    int n = 0;
    for (auto _ : state) {
        bool ok = srv->hInsert(kTable, {{"dstart", day + (n % 300)},
                                        {"start", 800 + (n % 10) * 100},
                                        {"endi", 900 + (n % 10) * 100},
                                        {"subject", "Appointment " + std::to_string(n)},
                                        {"texto", Value::memo("Room 2")}});
        if (!ok) state.SkipWithError("insert failed");
        ++n;
    }
    // One item is one inserted row.
    state.SetItemsProcessed(state.iterations());
    srv->Execute(std::string("DROP TABLE IF EXISTS ") + kTable);
    srv->End();
}

void BM_InsertAppointment_PrivateServer(benchmark::State& state) {
    auto s = settings();
    insertAppointments(state, s ? prepare(s->host, s->user, s->password, s->port) : nullptr);
}
BENCHMARK(BM_InsertAppointment_PrivateServer)->MinTime(3.0)->UseRealTime();

void BM_InsertAppointment_Cluster(benchmark::State& state) {
    auto c = TestCluster::fromEnv();
    insertAppointments(state, c ? prepare(c->node(1), c->user, c->password, 3306) : nullptr);
}
BENCHMARK(BM_InsertAppointment_Cluster)->MinTime(3.0)->UseRealTime();

// From the kill of the node in use to the next write that succeeds on another node.
void BM_Failover(benchmark::State& state) {
    auto c = TestCluster::fromEnv();
    if (!c) {
        state.SkipWithError("no cluster: set MIREL_TEST_CLUSTER_PORTS/_DIR");
        return;
    }
    auto srv = prepare(c->list(1), c->user, c->password, 3306);
    if (!srv) {
        state.SkipWithError("cannot reach the cluster");
        return;
    }
    // A handler that does nothing, so the inserts that fail while the killed node is down have no
    // side effect from it.
    srv->bOnError = [](TBrovanSrv&, int, bool, const std::optional<std::string>&) {};
    for (auto _ : state) {
        if (!srv->Execute(std::string("INSERT INTO ") + kTable + " (start) VALUES (1)")) {
            state.SkipWithError("no write before the kill");
            break;
        }
        // The pid is read again each iteration because a restarted node gets a new process.
        std::ifstream pidFile(c->dir + "/node1/mysqld.pid");
        int pid = 0;
        pidFile >> pid;
        if (pid <= 0) {
            state.SkipWithError("no pid of node 1");
            break;
        }
        auto start = std::chrono::steady_clock::now();
        kill(pid, SIGKILL);
        // Retries with no pause and no limit until an insert succeeds on a node that is still up.
        // If none does, the benchmark never ends.
        while (!srv->Execute(std::string("INSERT INTO ") + kTable + " (start) VALUES (2)")) {
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        // Restarts node 1 with output discarded. Reconnecting gives the next iteration a fresh
        // connection and an emptied table.
        std::string cmd = std::string(MIREL_CLUSTER_SCRIPT) + " start '" + c->dir + "' >/dev/null";
        if (std::system(cmd.c_str()) != 0) state.SkipWithError("node 1 did not come back");
        srv->End();
        srv = prepare(c->list(1), c->user, c->password, 3306);
        state.ResumeTiming();
    }
    if (srv) {
        srv->Execute(std::string("DROP TABLE IF EXISTS ") + kTable);
        srv->End();
    }
}
// With manual time, only the span passed to `SetIterationTime` is reported.
BENCHMARK(BM_Failover)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
