/*
 * Runs work while a modal progress box shows how far it got and lets the user cancel. Run starts
 * the work on a new thread through Watch. Watch builds the box with a label, a busy bar and a
 * Cancel button. A 30 ms timer copies the job's atomic counters, set by Step on the worker, into
 * the bar, and closes the box once the job is marked finished. Cancel only sets a flag, which Step
 * returns as false; the work must stop by itself.
 */
#include "app/progress_job.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>
#include <thread>

namespace {
// Escape and the close button cancel too; the box closes when the work has ended.
class ProgressBox : public QDialog {
public:
    ProgressBox(QWidget* parent, std::function<void()> cancel)
        : QDialog(parent), cancel_(std::move(cancel)) {}
    void reject() override { cancel_(); }
    void finish() { QDialog::done(QDialog::Accepted); }

private:
    // Called in place of closing, so the box stays open until finish.
    std::function<void()> cancel_;
};
}  // namespace

bool ProgressJob::Step(int nDone, int nTotal) {
    nDone_ = nDone;
    nTotal_ = nTotal;
    return !lCancelled_;
}

void ProgressJob::Run(QWidget* oParent, const QString& cTitle, const QString& cLabel,
                      const std::function<void(ProgressJob&)>& work) {
    std::exception_ptr failure;
    std::thread worker;
    Watch(oParent, cTitle, cLabel, [&](ProgressJob& job, std::function<void()> ended) {
        // The thread uses Watch's local job, which stays alive because Watch does not return
        // before ended has run.
        worker = std::thread([&job, &work, &failure, ended = std::move(ended)] {
            try {
                work(job);
            } catch (...) {
                // Kept so Run can throw it again on the calling thread after the join.
                failure = std::current_exception();
            }
            ended();
        });
    });
    // Watch returns only after ended ran, so this waits just for the thread to exit; failure was
    // written before ended and is read safely after the join.
    worker.join();
    if (failure) std::rethrow_exception(failure);
}

void ProgressJob::Watch(QWidget* oParent, const QString& cTitle, const QString& cLabel,
                        const Start& start) {
    ProgressJob job;
    QLabel* label = nullptr;
    QPushButton* cancel = nullptr;
    // label and cancel are still null here, but they are set before exec, and the box can only be
    // rejected after that.
    ProgressBox box(oParent, [&] {
        job.lCancelled_ = true;
        label->setText(QStringLiteral("Cancelling..."));
        cancel->setEnabled(false);
    });
    box.setObjectName(QStringLiteral("progressJob"));
    box.setWindowTitle(cTitle);
    box.setModal(true);
    auto* layout = new QVBoxLayout(&box);
    label = new QLabel(cLabel, &box);
    auto* bar = new QProgressBar(&box);
    bar->setRange(0, 0);  // busy until the first step
    cancel = new QPushButton(QStringLiteral("Cancel"), &box);
    layout->addWidget(label);
    layout->addWidget(bar);
    layout->addWidget(cancel, 0, Qt::AlignRight);
    QObject::connect(cancel, &QPushButton::clicked, &box, [&] { box.reject(); });

    // Called before exec: work that ends at once has already set lFinished_, and the first tick
    // closes the box.
    start(job, [&job] { job.lFinished_ = true; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        // A total of 0 keeps the bar busy; Step(3, 10) makes the range 0 to 10 with the value 3.
        if (job.nTotal_ > 0) {
            bar->setRange(0, job.nTotal_);
            bar->setValue(job.nDone_);
        }
        if (job.lFinished_) box.finish();
    });
    poll.start(30);
    box.exec();
}
