#include "db/binding/platform.h"

#include <clocale>
#include <utility>

namespace brovan {

namespace {

ClipboardHook& clipboardHook() {
    static ClipboardHook hook;
    return hook;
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
    return std::exchange(clipboardHook(), std::move(hook));
}

bool SETCLIPBOARDDATA(const std::string& cText) {
    const ClipboardHook& hook = clipboardHook();
    return hook ? hook(cText) : false;
}

}  // namespace brovan
