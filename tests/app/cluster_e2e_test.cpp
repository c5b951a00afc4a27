#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>

#include "../db/cluster_env.h"
#include "app/live_watch.h"
#include "app/sample_mirel.h"
#include "app/settings.h"
#include "calendar/cal_info.h"
#include "calendar/mirel.h"
#include "db/error.h"
#include "db/query.h"
#include "db/server.h"
#include "toolkit/modal_hook.h"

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

    // scripts/cluster.sh on a thread of its own: the window's loop goes on meanwhile.
    void signalNode(int n, const char* how) {
        std::atomic<int> result{-1};
        std::atomic<bool> done{false};
        std::thread script([&] {
            result = cluster.signal(n, how);
            done = true;
        });
        while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
        script.join();
        ASSERT_EQ(result, 0);
    }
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

// Node 1, which the program writes through, hangs while the user moves an appointment: the
// write waiting on it is given up after the short limit of a host list, the next one lands
// on another node, and the window never stops repainting. Once node 1 goes on (and rejoins
// while the program writes) no write fails.
TEST_F(ClusterE2E, AHungNodeHoldsUpNeitherTheWindowNorTheWritesAfterItsReturn) {
    const Date today = Date::today();
    const int idx = insertThroughNode3(today, 1000, "moved about");
    program = start(cluster.list(1));
    ASSERT_TRUE(errors.empty()) << errorRecordText(errors.front());
    ASSERT_EQ(program->DataServer()->CurrentHost(), cluster.node(1));
    // What the user is told: each box is one failed call.
    QStringList told;
    ScopedModalHook hook([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        told << (box ? box->text() : QString::fromLatin1(w->metaObject()->className()));
        if (box && box->button(QMessageBox::Ok))
            box->button(QMessageBox::Ok)->click();
        else
            w->close();
    });
    // A move, as a drag makes it, of the item the last load made (a failure reloads), to
    // 10:00 and 10:30 in turn so that every write changes the row.
    int moves = 0;
    auto move = [&] {
        TCalInfoRef item;
        for (const auto& [id, i] : program->oMirel->hCalInfo) {
            if (i->nIdx == idx) item = i;
        }
        if (!item) return false;
        const int start = ++moves % 2 ? 1030 : 1000;
        const qsizetype before = told.size();
        return program->MoveInfo(program->oMirel->oView, item, today, start, start + 100) &&
               told.size() == before;
    };
    ASSERT_TRUE(move());

    // The probe: a repaint asked for every 10 ms; the longest gap between two is the longest
    // the window stood still.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, stall = 0;
    QTimer probe;
    probe.setInterval(10);
    qint64 stallAt = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - last > stall) stallAt = now;
        stall = std::max(stall, now - last);
        last = now;
        program->oMirel->Refresh();
    });
    probe.start();

    pauseNode(1);
    const qint64 pausedAt = clock.elapsed();
    QElapsedTimer hung;
    hung.start();
    int failedWhileHung = 0;
    qint64 toWrite = -1;
    while (hung.elapsed() < 30000) {
        if (move()) {
            toWrite = hung.elapsed();
            break;
        }
        ++failedWhileHung;
    }
    EXPECT_GE(toWrite, 0) << "no write went through while node 1 hung";
    EXPECT_LE(toWrite, 5000);
    EXPECT_NE(program->DataServer()->CurrentHost(), cluster.node(1));

    // Node 1 goes on and rejoins while the user goes on moving.
    const qint64 resumedAt = clock.elapsed();
    signalNode(1, "resume");
    int failedAfter = 0, after = 0;
    QElapsedTimer back;
    back.start();
    while (back.elapsed() < 4000) {
        ++after;
        if (!move()) ++failedAfter;
        QEventLoop pause;  // the user's next move, a moment later
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    probe.stop();
    stall = std::max(stall, clock.elapsed() - last);  // the gap since the last tick counts too
    // The wait for the rejoin holds up the test's own loop: the probe ends before it.
    resumeNode(1);
    for (int i = 0; i < 5; ++i, ++after) {
        if (!move()) ++failedAfter;
    }

    std::printf(
        "hung node: next successful write %lld ms after the hang (%d failed meanwhile); "
        "longest window stall %lld ms (ending %lld ms after the hang began; the node went on "
        "at %lld ms); %d of %d writes failed after the node went on\n",
        static_cast<long long>(toWrite), failedWhileHung, static_cast<long long>(stall),
        static_cast<long long>(stallAt - pausedAt), static_cast<long long>(resumedAt - pausedAt),
        failedAfter, after);
    for (const QString& t : told) std::printf("  told: %s\n", t.toUtf8().constData());
    EXPECT_EQ(failedAfter, 0);
    // A window held by the statement would stand still for the whole limit of the hung node
    // (seconds); what is left is the machine's own scheduling under load.
    EXPECT_LT(stall, 500);
    auto q = other->Query("SELECT start FROM citas WHERE idx = " + std::to_string(idx));
    ASSERT_TRUE(q && !q->Eof());
    EXPECT_EQ((*q)["start"].toInt(), moves % 2 ? 1030 : 1000);
    q->End();
}
