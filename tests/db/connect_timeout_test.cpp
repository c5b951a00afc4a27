#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "test_server.h"

using namespace brovan;

namespace {

// A local port that takes connections but never greets them: a server that does not
// answer. It closes after a while, so that a connection attempt without a limit ends too.
class SilentListener {
public:
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || listen(fd_, 4) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        closer_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            cv_.wait_for(lock, std::chrono::seconds(10), [this] { return done_; });
            close(fd_);
        });
    }
    ~SilentListener() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        if (closer_.joinable())
            closer_.join();
        else
            close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::thread closer_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool done_ = false;
};

}  // namespace

TEST(ConnectTimeoutTest, AServerThatNeverAnswersIsGivenUpAfterTheTimeout) {
    SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    int saved = TBrovanSrv::nDefaultConnectTimeout;
    TBrovanSrv::nDefaultConnectTimeout = 1;
    std::vector<int> got;
    auto start = std::chrono::steady_clock::now();
    auto s = TBrovanSrv::New(
        "127.0.0.1", "nobody", "pw", listener.port(), 0, "",
        [&](TBrovanSrv&, int n, bool, const std::optional<std::string>&) { got.push_back(n); });
    auto waited = std::chrono::steady_clock::now() - start;
    TBrovanSrv::nDefaultConnectTimeout = saved;
    EXPECT_EQ(s->nConnectTimeout, 1);
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_TRUE(s->lError);
    EXPECT_EQ(got, std::vector<int>{kServerLostError});  // lost while waiting for the greeting
    s->End();
}

// With a host list an answer is waited for nHostReadTimeout at most: a statement that takes
// longer is cut off as a lost connection (reported, not repeated) and the next one runs;
// for long statements the connection's own limit holds.
TEST(ConnectTimeoutTest, AListWaitsForAnAnswerBrieflyExceptForLongStatements) {
    auto db = TestDb::fromEnv();
    if (!db) GTEST_SKIP() << "no test server";
    const std::string node = "127.0.0.1:" + std::to_string(db->port);
    std::vector<int> got;
    auto s = TBrovanSrv::New(
        node + "," + node, db->user, db->password, db->port, 0, "",
        [&](TBrovanSrv&, int n, bool, const std::optional<std::string>&) { got.push_back(n); });
    ASSERT_FALSE(s->lError);
    s->nHostReadTimeout = 1;
    s->ReConnect();  // the limit goes in with the connection
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(s->Execute("DO SLEEP(3)"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    EXPECT_EQ(got, std::vector<int>{kServerLostError});
    EXPECT_TRUE(s->Execute("DO 1"));
    {
        TBrovanSrv::LongStatements longer(*s);
        EXPECT_TRUE(s->Execute("DO SLEEP(1.5)"));
    }
    EXPECT_FALSE(s->Execute("DO SLEEP(1.5)"));  // short again
    EXPECT_EQ(got, (std::vector<int>{kServerLostError, kServerLostError}));
    s->End();
}

// New by named options: the limits hold for this connection only, from its first connect
// on, and the process-wide defaults stay as they were.
TEST(ConnectTimeoutTest, TheOptionsFormLimitsOneConnectionOnly) {
    SilentListener listener;
    ASSERT_NE(listener.port(), 0);
    const int defaultConnect = TBrovanSrv::nDefaultConnectTimeout;
    const int defaultRead = TBrovanSrv::nDefaultReadTimeout;
    std::vector<int> got;
    auto record = [&](TBrovanSrv&, int n, bool, const std::optional<std::string>&) {
        got.push_back(n);
    };
    TBrovanSrv::NewOptions o;
    o.cHost = "127.0.0.1";
    o.cUser = "nobody";
    o.cPassword = "pw";
    o.nPort = listener.port();
    o.bOnError = record;
    o.cNameHost = "OPTIONS_SILENT";
    o.nConnectTimeout = 1;
    auto start = std::chrono::steady_clock::now();
    auto s = TBrovanSrv::New(o);
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(got, std::vector<int>{kServerLostError});
    EXPECT_EQ(s->nConnectTimeout, 1);
    EXPECT_EQ(s->nReadTimeout, defaultRead);
    EXPECT_EQ(s->cNameHost, "OPTIONS_SILENT");
    EXPECT_EQ(TBrovanSrv::nDefaultConnectTimeout, defaultConnect);
    s->End();

    auto db = TestDb::fromEnv();
    if (!db) GTEST_SKIP() << "no test database: MIREL_TEST_DB_* are not set";
    // A statement that outlasts this connection's read limit is cut off.
    got.clear();
    TBrovanSrv::NewOptions live;
    live.cHost = db->host;
    live.cUser = db->user;
    live.cPassword = db->password;
    live.nPort = db->port;
    live.cDBName = "brovan_man";
    live.bOnError = record;
    live.nReadTimeout = 1;
    auto srv = TBrovanSrv::New(live);
    ASSERT_FALSE(srv->lError);
    EXPECT_EQ(srv->nReadTimeout, 1);
    EXPECT_EQ(srv->nConnectTimeout, defaultConnect);
    EXPECT_EQ(srv->cDBName, "brovan_man");
    EXPECT_FALSE(srv->SqlQuery("SELECT SLEEP(3)"));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), kServerLostError);
    EXPECT_EQ(TBrovanSrv::nDefaultReadTimeout, defaultRead);
    srv->End();
}
