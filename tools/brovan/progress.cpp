/*
 * Draws a one-line progress bar on standard error, rewriting the line in place with a carriage
 * return and an erase-to-end escape. Nothing is drawn when stderr is not a terminal, and finish,
 * also run by the destructor, erases the line only if something was drawn.
 */
#include "progress.h"

#include <unistd.h>

#include <cstdio>

namespace brovan_tool {

ProgressBar::ProgressBar() : enabled_(::isatty(STDERR_FILENO) == 1) {}

ProgressBar::~ProgressBar() {
    finish();
}

void ProgressBar::show(const std::string& label, long long done, long long total) {
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    // Updates within 100 ms of the last are dropped, except the first one and any that reach the
    // total, so the final state is always drawn.
    if (drawn_ && done < total && now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    drawn_ = true;
    std::string line = "\r";
    if (total > 0) {
        constexpr int width = 30;
        // Example: 250 of 1000 fills 7 of 30 cells and shows 25%.
        long long filled = done >= total ? width : done * width / total;
        line += "[" + std::string(static_cast<size_t>(filled), '#') +
                std::string(static_cast<size_t>(width - filled), ' ') + "] " +
                std::to_string(done * 100 / total) + "% ";
    }
    line += label;
    if (line.size() > 100) line.resize(100);
    line += "\033[K";  // clear the rest of the line
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressBar::finish() {
    if (!enabled_ || !drawn_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    drawn_ = false;
}

}  // namespace brovan_tool
