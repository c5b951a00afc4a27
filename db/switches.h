#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "db/brovan_export.h"

namespace brovan {

// The process-wide switches of result sets. Each returns the previous setting and changes
// it only when given a value.
// Names case-sensitive [false]; C and T texts padded [true]; TINY/BIT read as L [true].
BROVAN_EXPORT bool B_SETCASESENSITIVE(std::optional<bool> lOn = std::nullopt);
BROVAN_EXPORT bool B_SETPADRIGHT(std::optional<bool> lOn = std::nullopt);
BROVAN_EXPORT bool B_LOGICALVALUE(std::optional<bool> lOn = std::nullopt);

// The name without outer blanks, lower-cased unless names are case-sensitive.
BROVAN_EXPORT std::string B_LOWERCASE(std::string_view cName);

}  // namespace brovan
