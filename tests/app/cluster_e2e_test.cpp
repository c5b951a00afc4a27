#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <map>

#include "../db/cluster_env.h"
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
