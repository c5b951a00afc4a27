#pragma once

#include <QObject>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace brovan {
class TBrovanSrv;
}

// Carries a check's result from the checking thread to the window's thread.
class LiveSignal : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    // lCurrent: no read of the rows came between the check's start and its end.
    void checked(int nResult, const QString& cError, bool lCurrent);
};

// Tells whether the rows of the shown range changed since they were read,
// cheaply. The server keeps the time of the table's last write (whole seconds):
// while it stays put, nothing changed and one light statement answers. When it
// moved, a checksum of the range's rows (count and CRC of every column) tells
// whether the change touched the range. Errors never reach the program's error
// handler; the check returns them.
//
// The checks run on a thread of their own over a connection of their own, so
// that a server that is slow or hung never holds up the window: the result
// comes back to the window's thread through a queued signal. The library's
// process-wide state is left alone on that thread: the connection is made
// (and registered) on the window's thread, its reports go to its own callback,
// never to the process-wide handler.
class LiveWatch {
public:
    // oServer: the program's connection (the rows are read on whatever connection
    // BeforeLoad is given); oCheckServer: the checks' own, used by the checking thread only.
    LiveWatch(std::shared_ptr<brovan::TBrovanSrv> oServer,
              std::shared_ptr<brovan::TBrovanSrv> oCheckServer);
    // Waits for a check under way, then ends the checks' connection.
    ~LiveWatch();
    LiveWatch(const LiveWatch&) = delete;
    LiveWatch& operator=(const LiveWatch&) = delete;

    // Right before the rows of cRange (a condition on citas) are read, on the
    // connection that reads them, by the thread that uses it.
    void BeforeLoad(brovan::TBrovanSrv& oServer, const std::string& cRange);
    // The rows of cRange could not be read: the next check tells a change, so that
    // they are read again.
    void LoadFailed(const std::string& cRange);

    enum class Result { Unchanged, Changed, Failed };
    using Done = std::function<void(Result, const std::string& cError)>;
    // Starts a check on the checking thread; bDone runs on the window's thread
    // with its result, unless rows were read again meanwhile (the check then
    // tells nothing new). False when a check is still under way.
    bool CheckLater(const std::string& cRange, Done bDone);
    bool Checking() const { return lChecking_; }
    // The same check, waited for (tests). Failed leaves the reason in cError.
    Result Check(const std::string& cRange, std::string& cError);

    // The checks' connection (only while no check is under way).
    std::shared_ptr<brovan::TBrovanSrv> CheckServer() const { return oCheckServer_; }

    // The range's checksum: rows and combined CRCs; nothing when it failed.
    struct Sum {
        long long nRows = 0;
        std::string cCrc;
        bool operator==(const Sum&) const = default;
    };

private:
    struct Stamp {
        std::string cTime;      // empty: the server does not know
        bool lSettled = false;  // a later write in the same second cannot share it
    };
    // What the check compares with, as of the last read of the rows.
    struct Shown {
        std::string cRange;
        std::optional<Stamp> stamp;
        std::optional<Sum> sum;
        std::uint64_t nLoad = 0;  // counts the reads of the rows
    };
    std::optional<Stamp> readStamp(brovan::TBrovanSrv& oServer, std::string& cError);
    std::optional<Sum> readSum(brovan::TBrovanSrv& oServer, const std::string& cRange,
                               std::string& cError);
    // On the checking thread: the check against shown; what it learnt goes back
    // into shown.
    Result runCheck(const std::string& cRange, Shown& shown, std::string& cError);
    // Keeps what a check learnt, unless the rows were read again meanwhile.
    bool settle(const Shown& shown);

    std::shared_ptr<brovan::TBrovanSrv> oServer_;
    std::shared_ptr<brovan::TBrovanSrv> oCheckServer_;
    mutable std::mutex mutex_;  // guards shown_
    Shown shown_;
    bool lChecking_ = false;  // window's thread only
    Done bPending_;           // window's thread only
    QThread thread_;
    std::unique_ptr<QObject> worker_;     // lives on thread_
    std::unique_ptr<LiveSignal> signal_;  // sent from thread_
    std::unique_ptr<QObject> receiver_;   // lives on the window's thread
};
