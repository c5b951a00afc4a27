#pragma once

#include <string>
#include <string_view>

#include "db/field_desc.h"
#include "db/value.h"

// What the export writers share: column texts and the settings read leniently.
namespace brovan {

// A column's length in characters: the server gives text lengths in bytes of the
// connection's character set.
unsigned long displayLength(const FieldDesc& f);

// A column that holds texts (not dates or times the server sends as text).
bool isTextColumn(const FieldDesc& f);
// Whether a spreadsheet program would take a text for a formula or a command: it starts
// with "=", "+", "-", "@", a tab or a CR.
bool opensAsFormula(std::string_view text);
// Such a text of a text column with an apostrophe in front, which spreadsheet programs
// show as text; other values are left as they are.
void escapeFormula(std::string& text, const FieldDesc& f);

// Texts of a setting, read leniently so that options given as text work.
bool settingLogical(const Value& v);
std::string settingText(const Value& v);
bool sameName(std::string_view a, std::string_view b);  // case ignored

}  // namespace brovan
