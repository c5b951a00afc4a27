#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "db/brovan_export.h"

namespace brovan {

// A script cut into its statements at each ";" outside quoted texts, backquoted names and
// comments. A piece holding nothing but blanks and comments is an empty entry (which
// MultiQuery skips), so the entries keep their places: "a;b;" gives a, b and "".
// backslashEscapes false reads quoted texts as a session with NO_BACKSLASH_ESCAPES does.
BROVAN_EXPORT std::vector<std::string> scriptStatements(std::string_view cScript,
                                                        bool backslashEscapes = true);

}  // namespace brovan
