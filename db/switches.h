#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovan {

// The process-wide switches of result sets. Each returns the previous setting and changes
// it only when given a value.
bool B_SETCASESENSITIVE(std::optional<bool> lOn = std::nullopt);  // names [false]
bool B_SETPADRIGHT(std::optional<bool> lOn = std::nullopt);       // pad C and T texts [true]
bool B_LOGICALVALUE(std::optional<bool> lOn = std::nullopt);      // TINY/BIT as L [true]

// The name without outer blanks, lower-cased unless names are case-sensitive.
std::string B_LOWERCASE(std::string_view cName);

}  // namespace brovan
