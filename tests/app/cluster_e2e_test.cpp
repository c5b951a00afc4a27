#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "../db/cluster_env.h"
#include "app/live_watch.h"
#include "app/sample_mirel.h"
#include "app/settings.h"
#include "calendar/mirel.h"
#include "db/error.h"
#include "db/server.h"

using namespace brovan;

// The program pointed at the cluster by a host list, while another user writes through a
// different node.
class ClusterE2E : public ::testing::Test {
protected:
    void SetUp() override {
        auto env = TestCluster::fromEnv();
        if (!env) GTEST_SKIP() << "no test cluster: MIREL_TEST_CLUSTER_PORTS/_DIR are not set";
        cluster = *env;
        ASSERT_TRUE(state.isValid());
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
        setErrorHandler([this](const ErrorRecord& r) { errors.push_back(r); });
        other =
            TBrovanSrv::New(cluster.node(3), cluster.user, cluster.password, 3306, 0, "brovan_man");
        ASSERT_TRUE(errors.empty());
        ASSERT_TRUE(other->Execute("DELETE FROM citas"));
    }
    void TearDown() override {
        if (paused_) resumeNode(paused_);
        program.reset();
        if (other) {
            other->Execute("DELETE FROM citas");
            other->End();
        }
        setErrorHandler({});
        qunsetenv("XDG_STATE_HOME");
    }

    int insertThroughNode3(Date day, int start, const std::string& subject) {
        EXPECT_TRUE(other->hInsert(
            "citas",
            {{"dstart", day}, {"start", start}, {"endi", start + 100}, {"subject", subject}}));
        return static_cast<int>(other->LastInsertID());
    }

    void signalNode(int n, const char* how) { ASSERT_EQ(cluster.signal(n, how), 0); }
    void pauseNode(int n) {
        paused_ = n;
        signalNode(n, "pause");
    }
    // Goes on, and is waited for until it is back in the cluster.
    void resumeNode(int n) {
        paused_ = 0;
        signalNode(n, "resume");
        EXPECT_TRUE(cluster.waitUntilJoined(n)) << "node " << n << " does not join again";
    }

    std::unique_ptr<SampleMirel> start(const std::string& hosts, int nLiveSeconds = 0) {
        const std::map<std::string, std::string> env = {{"MIREL_DB_HOST", hosts},
                                                        {"MIREL_DB_PASSWORD", cluster.password}};
        auto p = std::make_unique<SampleMirel>(Settings::FromEnvironment([&](const char* name) {
            auto it = env.find(name);
            return it == env.end() ? nullptr : it->second.c_str();
        }));
        p->nLiveSeconds = nLiveSeconds;
        p->Build();
        p->Show();
        QApplication::processEvents();
        return p;
    }

    std::vector<int> loadedKeys() const {
        std::vector<int> keys;
        for (const auto& [id, item] : program->oMirel->hCalInfo) keys.push_back(item->nIdx);
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    TestCluster cluster;
    QTemporaryDir state;
    std::vector<ErrorRecord> errors;
    std::shared_ptr<TBrovanSrv> other;
    std::unique_ptr<SampleMirel> program;

private:
    int paused_ = 0;
};

TEST_F(ClusterE2E, TheProgramOnNode1ShowsRowsInsertedThroughNode3) {
    const Date today = Date::today();
    const int first = insertThroughNode3(today, 900, "before the start");
    const std::map<std::string, std::string> env = {{"MIREL_DB_HOST", cluster.list(1)},
                                                    {"MIREL_DB_PASSWORD", cluster.password}};
    program = std::make_unique<SampleMirel>(Settings::FromEnvironment([&](const char* name) {
        auto it = env.find(name);
        return it == env.end() ? nullptr : it->second.c_str();
    }));
    program->Build();
    program->Show();
    QApplication::processEvents();
    ASSERT_TRUE(errors.empty()) << errorRecordText(errors.front());
    EXPECT_EQ(program->oServer->CurrentHost(), cluster.node(1));
    EXPECT_EQ(loadedKeys(), std::vector<int>{first});

    // Written through node 3 while the program runs: the next load shows it.
    const int second = insertThroughNode3(today, 1100, "while it runs");
    TMirel* v = program->oMirel->oView;
    program->AddDates(v->dStart, v->dEnd, v->nStartHour, v->nEndHour);
    EXPECT_EQ(loadedKeys(), (std::vector<int>{first, second}));
    EXPECT_TRUE(errors.empty());
}

// Node 1, which the program uses, hangs while the program sits idle: the live checks, every
// second here, wait for it on their own thread, move on to another node, and the window's
// event loop never waits for them.
TEST_F(ClusterE2E, AHungNodeNeverHoldsUpTheWindowThroughTheLiveCheck) {
    program = start(cluster.list(1), 1);
    ASSERT_TRUE(errors.empty()) << errorRecordText(errors.front());
    ASSERT_EQ(program->oServer->CurrentHost(), cluster.node(1));
    ASSERT_EQ(program->oLive->CheckServer()->CurrentHost(), cluster.node(1));

    pauseNode(1);
    // The probe: a repaint asked for every 10 ms; the longest gap between two is the
    // longest the window stood still.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, stall = 0;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        stall = std::max(stall, now - last);
        last = now;
        program->oMirel->Refresh();
    });
    probe.start();
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    probe.stop();
    while (program->oLive->Checking()) QApplication::processEvents(QEventLoop::AllEvents, 50);
    resumeNode(1);

    std::printf("hung node: longest window stall %lld ms over 5 s of live checks\n",
                static_cast<long long>(stall));
    EXPECT_LT(stall, 100);
    // The checks left node 1, and the user was told nothing.
    EXPECT_NE(program->oLive->CheckServer()->CurrentHost(), cluster.node(1));
    EXPECT_FALSE(program->lLiveFailed);
    EXPECT_TRUE(errors.empty());
}
