#include "app/live_watch.h"

#include <utility>

#include "db/error.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

namespace {
// Keeps the library's reports of one read (the first one's text) from the
// connection's callback for the time of the read: a failed check or stamp is the
// check's answer, not a failure of the work around it. Each connection here
// belongs to one thread, which alone touches its callback.
class Quiet {
public:
    explicit Quiet(TBrovanSrv& oServer)
        : server_(oServer), previous_(std::exchange(oServer.bOnError, {})) {
        server_.bOnError = [this](TBrovanSrv& s, int n, bool internal,
                                  const std::optional<std::string>&) {
            const std::string said = internal ? std::string() : s.ErrorTxt();
            note(said.empty()
                     ? (internal ? "library" : "MYSQL") + std::string(" error ") + std::to_string(n)
                     : said);
        };
    }
    ~Quiet() { server_.bOnError = std::move(previous_); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    bool failed() const { return failed_; }
    const std::string& text() const { return text_; }

private:
    void note(std::string text) {
        if (text_.empty()) text_ = std::move(text);
        failed_ = true;
    }
    TBrovanSrv& server_;
    TBrovanSrv::ErrorCallback previous_;
    std::string text_;
    bool failed_ = false;
};

// A table's UPDATE_TIME is a whole second, and a write committed just after the stamp was
// read has been seen to carry the second before: a stamp counts as settled only once it is
// more than a second old (until then the checksum decides).
const char* const kStampSql =
    "SELECT UPDATE_TIME AS t, NOW() - INTERVAL 1 SECOND AS n FROM information_schema.TABLES "
    "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'citas'";
// Every column the calendar shows, NULL apart from empty.
const char* const kRowCrc =
    "CRC32(CONCAT_WS(0x1f, idx, IFNULL(dstart, 0x1e), IFNULL(start, 0x1e), IFNULL(endi, 0x1e), "
    "IFNULL(subject, 0x1e), IFNULL(texto, 0x1e)))";
const char* const kNoServer = "no connection to the database server";
}  // namespace

LiveWatch::LiveWatch(std::shared_ptr<TBrovanSrv> oServer, std::shared_ptr<TBrovanSrv> oCheckServer)
    : oServer_(std::move(oServer)),
      oCheckServer_(std::move(oCheckServer)),
      worker_(std::make_unique<QObject>()),
      signal_(std::make_unique<LiveSignal>()),
      receiver_(std::make_unique<QObject>()) {
    // Set before the thread starts: from now on only the thread touches it.
    if (oCheckServer_)
        oCheckServer_->bOnError = [](TBrovanSrv&, int, bool, const std::optional<std::string>&) {};
    QObject::connect(
        signal_.get(), &LiveSignal::checked, receiver_.get(),
        [this](int nResult, const QString& cError, bool lCurrent) {
            lChecking_ = false;
            Done done = std::move(bPending_);
            bPending_ = {};
            if (lCurrent && done) done(static_cast<Result>(nResult), cError.toStdString());
        },
        Qt::QueuedConnection);
    worker_->moveToThread(&thread_);
    thread_.start();
}

LiveWatch::~LiveWatch() {
    thread_.quit();
    thread_.wait();
    worker_.reset();
    if (oCheckServer_) oCheckServer_->End();
}

std::optional<LiveWatch::Stamp> LiveWatch::readStamp(TBrovanSrv& oServer, std::string& cError) {
    Quiet quiet(oServer);
    auto q = oServer.Query(kStampSql);
    if (quiet.failed() || !q) {
        cError = quiet.failed() ? quiet.text() : kNoServer;
        if (q) q->End();
        return std::nullopt;
    }
    Stamp s;
    if (!q->Eof()) {
        TBrovanQry& r = *q;
        s.cTime = r["t"].toText();
        const std::string now = r["n"].toText();
        // Texts "YYYY-MM-DD hh:mm:ss" order as times.
        s.lSettled = !s.cTime.empty() && s.cTime < now;
    }
    q->End();
    return s;
}

std::optional<LiveWatch::Sum> LiveWatch::readSum(TBrovanSrv& oServer, const std::string& cRange,
                                                 std::string& cError) {
    Quiet quiet(oServer);
    auto q =
        oServer.Query(std::string("SELECT COUNT(*) AS n, CONCAT(BIT_XOR(") + kRowCrc +
                      "), '/', IFNULL(SUM(" + kRowCrc + "), 0)) AS c FROM citas WHERE " + cRange);
    if (quiet.failed() || !q) {
        cError = quiet.failed() ? quiet.text() : kNoServer;
        if (q) q->End();
        return std::nullopt;
    }
    Sum sum;
    if (!q->Eof()) {
        TBrovanQry& r = *q;
        sum.nRows = r["n"].toInt();
        sum.cCrc = r["c"].toText();
    }
    q->End();
    return sum;
}

void LiveWatch::BeforeLoad(TBrovanSrv& oServer, const std::string& cRange) {
    std::string ignored;
    Shown shown;
    shown.cRange = cRange;
    shown.stamp = readStamp(oServer, ignored);
    // A write in this very second may still follow under the same stamp: the
    // checksum taken now (before the rows) tells it apart. Taken before the
    // rows, it can only make the next check reload once more than needed.
    if (!shown.stamp || !shown.stamp->lSettled) shown.sum = readSum(oServer, cRange, ignored);
    std::lock_guard lock(mutex_);
    shown.nLoad = shown_.nLoad + 1;
    shown_ = std::move(shown);
}

void LiveWatch::LoadFailed(const std::string& cRange) {
    std::lock_guard lock(mutex_);
    Shown shown;
    shown.cRange = cRange;
    shown.nLoad = shown_.nLoad + 1;
    shown_ = std::move(shown);
}

LiveWatch::Result LiveWatch::runCheck(const std::string& cRange, Shown& shown,
                                      std::string& cError) {
    if (cRange != shown.cRange) return Result::Changed;  // another range than the one read
    // A connection that was never made, or was ended, is not made here: that
    // would register a server from this thread.
    if (!oCheckServer_ || !oCheckServer_->hMysql) {
        cError = kNoServer;
        return Result::Failed;
    }
    TBrovanSrv& srv = *oCheckServer_;
    if (shown.stamp && shown.stamp->lSettled && !shown.sum) {
        // No write since the rows were read: their checksum now is the one shown,
        // provided the stamp still has not moved once it is taken.
        auto sum = readSum(srv, cRange, cError);
        if (!sum) return Result::Failed;
        auto stamp = readStamp(srv, cError);
        if (!stamp) return Result::Failed;
        if (stamp->cTime != shown.stamp->cTime) return Result::Changed;
        shown.sum = sum;
        return Result::Unchanged;
    }
    auto stamp = readStamp(srv, cError);
    if (!stamp) return Result::Failed;
    if (shown.stamp && shown.stamp->lSettled && stamp->cTime == shown.stamp->cTime)
        return Result::Unchanged;
    auto sum = readSum(srv, cRange, cError);
    if (!sum) return Result::Failed;
    if (!shown.sum || !(*sum == *shown.sum)) return Result::Changed;
    shown.stamp = stamp;  // a write elsewhere in the table: the range is as shown
    return Result::Unchanged;
}

bool LiveWatch::settle(const Shown& shown) {
    std::lock_guard lock(mutex_);
    if (shown.nLoad != shown_.nLoad) return false;
    shown_ = shown;
    return true;
}

bool LiveWatch::CheckLater(const std::string& cRange, Done bDone) {
    if (lChecking_) return false;
    lChecking_ = true;
    bPending_ = std::move(bDone);
    Shown shown;
    {
        std::lock_guard lock(mutex_);
        shown = shown_;
    }
    QMetaObject::invokeMethod(
        worker_.get(),
        [this, cRange, shown]() mutable {
            std::string why;
            Result result = runCheck(cRange, shown, why);
            // A node that hung or went away was left for the next one: asked again
            // there, the user hears of it only when no node answers.
            if (result == Result::Failed) result = runCheck(cRange, shown, why);
            const bool current = settle(shown);
            emit signal_->checked(static_cast<int>(result), QString::fromStdString(why), current);
        },
        Qt::QueuedConnection);
    return true;
}

LiveWatch::Result LiveWatch::Check(const std::string& cRange, std::string& cError) {
    if (lChecking_) {
        cError = "a check is still under way";
        return Result::Failed;
    }
    Shown shown;
    {
        std::lock_guard lock(mutex_);
        shown = shown_;
    }
    Result result = Result::Failed;
    QMetaObject::invokeMethod(
        worker_.get(),
        [&] {
            result = runCheck(cRange, shown, cError);
            settle(shown);
        },
        Qt::BlockingQueuedConnection);
    return result;
}
