/*
 * Reports the C locale's decimal and thousands separators, and holds one process-wide clipboard
 * hook that SETCLIPBOARDHOOK swaps under a mutex and SETCLIPBOARDDATA calls.
 */
#include "db/platform.h"

#include <clocale>
#include <mutex>
#include <utility>

namespace brovan {

namespace {

ClipboardHook& clipboardHook() {
    static ClipboardHook hook;
    return hook;
}

std::mutex& hookLock() {
    static std::mutex m;
    return m;
}

}  // namespace

std::string GETDECIMALSEP() {
    const std::lconv* lc = std::localeconv();
    return lc && lc->decimal_point ? std::string(lc->decimal_point) : std::string(".");
}

std::string GETTHOUSANDSEP() {
    const std::lconv* lc = std::localeconv();
    return lc && lc->thousands_sep ? std::string(lc->thousands_sep) : std::string();
}

ClipboardHook SETCLIPBOARDHOOK(ClipboardHook hook) {
    std::lock_guard lock(hookLock());
    return std::exchange(clipboardHook(), std::move(hook));
}

// The hook is copied under the lock and called after the lock is released, so a hook may itself
// call SETCLIPBOARDHOOK. Without a hook the result is false.
bool SETCLIPBOARDDATA(const std::string& cText) {
    ClipboardHook hook;
    {
        std::lock_guard lock(hookLock());
        hook = clipboardHook();
    }
    return hook ? hook(cText) : false;
}

}  // namespace brovan
