#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "db/error.h"

namespace brovan {
class TBrovanSrv;
}

// The program's statements on citas run here, on a thread of their own over a
// connection of their own, one after the other in the order they were asked for:
// a server that is slow or hung never holds up the window. The connection is
// made on the window's thread (a new server registers itself process-wide) and
// handed over; from then on only this thread uses it, and its reports go to its
// own callback, never to the process-wide handler.
class DataWorker {
public:
    // A job's reports, as the process-wide handler would have had them.
    struct Outcome {
        std::vector<brovan::ErrorRecord> errors;
        bool done = false;  // what the job returned
        // The reason it failed, or nothing when it took effect.
        std::optional<std::string> failure() const;
    };
    // Runs on the worker; true when it took effect.
    using Job = std::function<bool(brovan::TBrovanSrv&)>;
    using Done = std::function<void(const Outcome&)>;

    explicit DataWorker(std::shared_ptr<brovan::TBrovanSrv> oServer);
    // Runs what was asked for to the end (writes are not dropped), then ends the connection.
    ~DataWorker();
    DataWorker(const DataWorker&) = delete;
    DataWorker& operator=(const DataWorker&) = delete;

    // Queues job; done runs on the window's thread with its outcome, through a
    // queued call, unless this worker is gone by then.
    void Post(Job job, Done done);
    // Queues job and waits for it while the window's events go on (painting,
    // timers, input): what follows in the caller depends on the answer. Once the
    // wait is longer than kBusyAfterMs the pointer shows that it is waiting.
    Outcome Run(Job job);
    // Jobs asked for whose outcome has not come back yet.
    int Pending() const { return nPending_; }
    // The connection (only for setting it up while no job is under way, e.g. tests' traces).
    brovan::TBrovanSrv* Server() const { return oServer_.get(); }

    static constexpr int kBusyAfterMs = 300;

private:
    struct Task {
        Job job;
        Done done;
    };
    void loop();

    std::shared_ptr<brovan::TBrovanSrv> oServer_;
    std::vector<brovan::ErrorRecord> errors_;  // worker only: the job under way's reports
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Task> queue_;
    bool stop_ = false;
    int nPending_ = 0;                   // window's thread only
    std::unique_ptr<QObject> receiver_;  // lives on the window's thread
    std::thread thread_;
};
