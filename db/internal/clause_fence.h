#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brovan {

// A clause given by a caller (a filter, an order, ...) as it goes into a rebuilt SELECT,
// where more text follows it: a final line comment is ended with a line feed, so that it
// cannot comment out what follows. Nothing when the clause would still swallow what
// follows (a quote or a block comment it opens and does not close).
std::optional<std::string> fencedClause(std::string_view clause);

}  // namespace brovan
