#pragma once

// Walks an operation through a lost connection at each of its calls to the client library:
// call 1 fails, then call 2, ... until a run meets no failure. Every failed run must be
// reported, leave the tables wholly before or wholly after, and leave nothing locked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/binding/fault_injection.h"
#include "db/query.h"
#include "db/server.h"

namespace fault_loop {

namespace fault = brovan::fault;

struct Operation {
    std::string name;
    std::vector<std::string> tables;  // must take a write from elsewhere after each run
    std::string column = "v";         // a column of each, written as it is
    std::function<void()> reset;      // the state before the operation
    std::function<bool()> run;        // true: the operation says it was done
    std::function<std::string()> state;
    // States a failed run may leave: the state before, after, and what the operation's
    // promise adds (a replaced table whose rows never came).
    std::vector<std::string> allowed;
    std::string after;             // the state of a run without failure
    std::function<int()> reports;  // failures reported since reset
    // What else the operation promises, given whether it said done: empty when kept.
    std::function<std::string(bool done)> promise;
};

struct Counts {
    int runs = 0;
    int failures = 0;
    int absorbed = 0;  // failed calls the library recovered from, the operation done
    std::map<std::string, int> byCall;
};

// A second connection whose writes wait at most a second for a lock.
inline std::shared_ptr<brovan::TBrovanSrv> lockProbe(const std::string& host,
                                                     const std::string& user,
                                                     const std::string& password, int port,
                                                     const std::string& database) {
    auto s = brovan::TBrovanSrv::New(host, user, password, port, 131072, database, {},
                                     "FAULT_LOCK_PROBE");
    s->Execute("SET SESSION innodb_lock_wait_timeout = 1, lock_wait_timeout = 1");
    return s;
}

// Whether the probe can write every table at once.
inline bool writable(brovan::TBrovanSrv& probe, const std::vector<std::string>& tables,
                     const std::string& column, std::string& why) {
    for (const std::string& t : tables) {
        // Rows and table both: a row lock, a table lock or a metadata lock would hold it.
        auto q = probe.Query(
            "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
            "TABLE_NAME = '" +
            t + "'");
        bool exists = q->FieldGet(1).toInt() > 0;
        q->End();
        if (!exists) continue;  // no table, no lock
        if (!probe.Execute("UPDATE " + t + " SET " + column + " = " + column)) {
            why = t + ": " + probe.ErrorTxt();
            return false;
        }
    }
    return true;
}

inline Counts run(Operation& op, fault::Fate fate, brovan::TBrovanSrv& probe) {
    Counts c;
    const char* fateName = fate == fault::Fate::NotSent ? "not sent" : "answer lost";
    for (unsigned long n = 1; n < 400; ++n) {
        op.reset();
        fault::failCall(n, fate);
        bool done = op.run();
        fault::Tally t = fault::tally();
        fault::disarm();
        ++c.runs;
        std::string state = op.state();
        std::string where = op.name + ", call " + std::to_string(n) + " (" +
                            (t.fired ? fault::callName(t.call) : "none") + ", " + fateName + ")";
        if (std::getenv("FAULT_LOOP_VERBOSE"))
            std::printf("  %s: %s, %lu calls, %d reports, left %s\n", where.c_str(),
                        done ? "done" : "failed", t.calls, op.reports(), state.c_str());
        if (!t.fired) {
            EXPECT_TRUE(done) << where;
            EXPECT_EQ(state, op.after) << where;
            if (op.promise) {
                EXPECT_EQ(op.promise(true), "") << where;
            }
            break;
        }
        ++c.failures;
        ++c.byCall[fault::callName(t.call)];
        bool whole = std::find(op.allowed.begin(), op.allowed.end(), state) != op.allowed.end();
        EXPECT_TRUE(whole) << where << ": left " << state;
        if (done) {
            // Recovered without loss (a ping, a preparation or a connect failed and was
            // done again): then the operation is whole.
            ++c.absorbed;
            EXPECT_EQ(state, op.after) << where << ": said done";
        } else {
            EXPECT_GT(op.reports(), 0) << where << ": failed unreported";
        }
        if (op.promise) {
            EXPECT_EQ(op.promise(done), "") << where;
        }
        std::string why;
        EXPECT_TRUE(writable(probe, op.tables, op.column, why)) << where << ": locked " << why;
        if (::testing::Test::HasFailure()) break;  // one run's faults say enough
    }
    std::string calls;
    for (const auto& [name, count] : c.byCall)
        calls += (calls.empty() ? "" : ", ") + name + " " + std::to_string(count);
    std::printf("fault loop %-22s %-11s runs %3d, failed calls %3d (recovered %d): %s\n",
                op.name.c_str(), fateName, c.runs, c.failures, c.absorbed, calls.c_str());
    return c;
}

}  // namespace fault_loop
