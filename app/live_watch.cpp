#include "app/live_watch.h"

#include "db/error.h"
#include "db/query.h"
#include "db/server.h"

using namespace brovan;

namespace {
// Keeps the library's reports of one statement (the first one's text) from the
// program's handler, which would tell the user about every failed check.
class Quiet {
public:
    Quiet()
        : previous_(setErrorHandler([this](const ErrorRecord& r) {
              if (text_.empty()) {
                  text_ = r.description.empty()
                              ? r.subsystem + " error " + std::to_string(r.subcode)
                              : r.description;
              }
              failed_ = true;
          })) {}
    ~Quiet() { setErrorHandler(std::move(previous_)); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;
    bool failed() const { return failed_; }
    const std::string& text() const { return text_; }

private:
    ErrorHandler previous_;
    std::string text_;
    bool failed_ = false;
};

const char* const kStampSql =
    "SELECT UPDATE_TIME AS t, NOW() AS n FROM information_schema.TABLES "
    "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'citas'";
// Every column the calendar shows, NULL apart from empty.
const char* const kRowCrc =
    "CRC32(CONCAT_WS(0x1f, idx, IFNULL(dstart, 0x1e), IFNULL(start, 0x1e), IFNULL(endi, 0x1e), "
    "IFNULL(subject, 0x1e), IFNULL(texto, 0x1e)))";
}  // namespace

LiveWatch::LiveWatch(std::shared_ptr<TBrovanSrv> oServer) : oServer_(std::move(oServer)) {}

std::optional<LiveWatch::Stamp> LiveWatch::readStamp(std::string& cError) {
    Quiet quiet;
    auto q = oServer_->Query(kStampSql);
    if (quiet.failed() || !q) {
        cError = quiet.failed() ? quiet.text() : "no connection to the database server";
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

std::optional<LiveWatch::Sum> LiveWatch::readSum(const std::string& cRange, std::string& cError) {
    Quiet quiet;
    auto q =
        oServer_->Query(std::string("SELECT COUNT(*) AS n, CONCAT(BIT_XOR(") + kRowCrc +
                        "), '/', IFNULL(SUM(" + kRowCrc + "), 0)) AS c FROM citas WHERE " + cRange);
    if (quiet.failed() || !q) {
        cError = quiet.failed() ? quiet.text() : "no connection to the database server";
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

void LiveWatch::BeforeLoad(const std::string& cRange) {
    std::string ignored;
    cRange_ = cRange;
    sum_.reset();
    stamp_ = readStamp(ignored);
    // A write in this very second may still follow under the same stamp: the
    // checksum taken now (before the rows) tells it apart. Taken before the
    // rows, it can only make the next check reload once more than needed.
    if (!stamp_ || !stamp_->lSettled) sum_ = readSum(cRange, ignored);
}

LiveWatch::Result LiveWatch::Check(const std::string& cRange, std::string& cError) {
    if (cRange != cRange_) return Result::Changed;  // another range than the one read
    if (stamp_ && stamp_->lSettled && !sum_) {
        // No write since the rows were read: their checksum now is the one shown,
        // provided the stamp still has not moved once it is taken.
        auto sum = readSum(cRange, cError);
        if (!sum) return Result::Failed;
        auto stamp = readStamp(cError);
        if (!stamp) return Result::Failed;
        if (stamp->cTime != stamp_->cTime) return Result::Changed;
        sum_ = sum;
        return Result::Unchanged;
    }
    auto stamp = readStamp(cError);
    if (!stamp) return Result::Failed;
    if (stamp_ && stamp_->lSettled && stamp->cTime == stamp_->cTime) return Result::Unchanged;
    auto sum = readSum(cRange, cError);
    if (!sum) return Result::Failed;
    if (!sum_ || !(*sum == *sum_)) return Result::Changed;
    stamp_ = stamp;  // a write elsewhere in the table: the range is as shown
    return Result::Unchanged;
}
