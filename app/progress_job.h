#pragma once

#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>

// Work that runs on a thread of its own while a modal box shows how far it got and offers
// Cancel: the window keeps painting, and nothing else of the program runs meanwhile (the
// box is modal, and the live updates wait for modal boxes).
class ProgressJob {
public:
    // On the worker: reports progress; false once the user has cancelled.
    bool Step(int nDone, int nTotal);
    bool Cancelled() const { return lCancelled_.load(); }

    // Runs work on a new thread and returns when it has ended; an exception it throws is
    // thrown here.
    static void Run(QWidget* oParent, const QString& cTitle, const QString& cLabel,
                    const std::function<void(ProgressJob&)>& work);

private:
    std::atomic<int> nDone_{0};
    std::atomic<int> nTotal_{0};
    std::atomic<bool> lCancelled_{false};
    std::atomic<bool> lFinished_{false};
};
