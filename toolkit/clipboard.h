#pragma once

#include <string>

// Puts a UTF-8 text on the system clipboard as plain text. False when there is no
// clipboard (no application object, or a platform without one).
bool SetClipboardText(const std::string& text);
