#pragma once

#include <chrono>
#include <string>

namespace brovan_tool {

// A one-line progress bar on standard error, drawn only when it is a terminal, and at
// most ten times a second.
class ProgressBar {
public:
    ProgressBar();
    ~ProgressBar();
    // done of total (total 0: no bar, only the label).
    void show(const std::string& label, long long done, long long total);
    void finish();

private:
    bool enabled_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point last_{};
};

}  // namespace brovan_tool
