#include "app/data_worker.h"

#include <QApplication>
#include <QTimer>
#include <algorithm>

#include "app/error_capture.h"
#include "app/error_handler.h"
#include "db/secrets.h"
#include "db/server.h"

using namespace brovan;

std::optional<std::string> DataWorker::Outcome::failure() const {
    if (!errors.empty()) return DescribeErrors(errors);
    // A dropped connection is picked up again without a report; the reload that
    // follows shows whether the statement took effect.
    if (!done) return "no answer from the database server (the connection was lost)";
    return std::nullopt;
}

DataWorker::DataWorker(std::shared_ptr<TBrovanSrv> oServer)
    : oServer_(std::move(oServer)), receiver_(std::make_unique<QObject>()) {
    // The record the process-wide handler would have made, kept for the job.
    if (oServer_) {
        oServer_->bOnError = [this](TBrovanSrv& s, int nError, bool lInternal,
                                    const std::optional<std::string>& cExtra) {
            ErrorRecord r;
            r.subsystem = lInternal ? "TBROVAN" : "MYSQL";
            r.subcode = nError;
            r.description = lInternal ? "Internal Error:" + BRV_GETERROTEXT(nError) : s.ErrorTxt();
            r.description += " " + (cExtra ? maskSecrets(*cExtra).text : std::string());
            errors_.push_back(std::move(r));
        };
    }
    thread_ = std::thread([this] { loop(); });
}

DataWorker::~DataWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
    // Outcomes still on their way find no receiver.
    receiver_.reset();
    if (oServer_) oServer_->End();
}

void DataWorker::loop() {
    for (;;) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopped, and nothing left to run
            task = std::move(queue_.front());
            queue_.pop_front();
        }
        Outcome outcome;
        errors_.clear();
        // A connection that was ended is not made again here (a new server registers
        // itself process-wide); a statement on it would report through the
        // process-wide handler, which belongs to the window's thread.
        if (oServer_ && oServer_->hMysql) {
            outcome.done = task.job(*oServer_);
        } else {
            ErrorRecord r;
            r.subsystem = "TBROVAN";
            r.subcode = kNoConnectionError;
            outcome.errors.push_back(r);
        }
        outcome.errors.insert(outcome.errors.end(), errors_.begin(), errors_.end());
        errors_.clear();
        QMetaObject::invokeMethod(
            receiver_.get(),
            [this, done = std::move(task.done), outcome = std::move(outcome)] {
                --nPending_;
                // Logged here: the log belongs to the window's thread.
                for (const ErrorRecord& r : outcome.errors) WriteErrorLog(ErrorLogPath(), r);
                if (done) done(outcome);
            },
            Qt::QueuedConnection);
    }
}

void DataWorker::Post(Job job, Done done) {
    ++nPending_;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({std::move(job), std::move(done)});
    }
    wake_.notify_one();
}

DataWorker::Outcome DataWorker::Run(Job job) {
    auto result = std::make_shared<std::optional<Outcome>>();
    Post(std::move(job), [result](const Outcome& o) { *result = o; });
    bool busy = false;
    QTimer busyTimer;
    busyTimer.setSingleShot(true);
    QObject::connect(&busyTimer, &QTimer::timeout, [&busy] {
        busy = true;
        QApplication::setOverrideCursor(Qt::BusyCursor);
    });
    busyTimer.start(kBusyAfterMs);
    // Not a QEventLoop: once the program is asked to quit, a nested loop would
    // return at once, and the answer is still needed.
    while (!*result) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (busy) QApplication::restoreOverrideCursor();
    return std::move(**result);
}
