#pragma once

#include <functional>
#include <string>

#include "db/brovan_export.h"

namespace brovan {

// The separators of the process's numeric locale (as setlocale made it; "." and the empty
// text in the default "C" locale).
BROVAN_EXPORT std::string GETDECIMALSEP();
BROVAN_EXPORT std::string GETTHOUSANDSEP();

// The clipboard belongs to a window toolkit, which the library does not use: a program
// that has one installs a hook that puts a text on its clipboard and says whether it did.
using ClipboardHook = std::function<bool(const std::string& cText)>;
// Installs the hook (an empty one removes it) and returns the one it replaces.
BROVAN_EXPORT ClipboardHook SETCLIPBOARDHOOK(ClipboardHook hook);
// Puts the text on the clipboard through the hook; false without a hook.
BROVAN_EXPORT bool SETCLIPBOARDDATA(const std::string& cText);

}  // namespace brovan
