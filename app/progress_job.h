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
    // The box over work that runs elsewhere (a thread that is already there): start is
    // called once, on this thread, with the job and with ended, which is called (from any
    // thread) once the work is over and the job no longer used; returns after that.
    using Start = std::function<void(ProgressJob& job, std::function<void()> ended)>;
    static void Watch(QWidget* oParent, const QString& cTitle, const QString& cLabel,
                      const Start& start);

private:
    std::atomic<int> nDone_{0};
    std::atomic<int> nTotal_{0};
    std::atomic<bool> lCancelled_{false};
    std::atomic<bool> lFinished_{false};
};
