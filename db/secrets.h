#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/brovan_export.h"

namespace brovan {

// A statement text as it may be shown: every password literal in it (IDENTIFIED BY 'x',
// PASSWORD('x'), SET PASSWORD ... = 'x', ..._PASSWORD = 'x') replaced by '***'.
struct MaskedStatement {
    std::string text;
    std::vector<std::string> secrets;  // the literals masked, as written in the statement
};
BROVAN_EXPORT MaskedStatement maskSecrets(std::string_view cSql);

// A message about a statement (a server's error text quotes the statement): the statement's
// secrets, and any password literal of the message itself, masked.
BROVAN_EXPORT std::string scrubSecrets(std::string_view cText, std::string_view cStatement);

}  // namespace brovan
