/*
 * Returns a clause that more SQL can follow. A trailing # or -- comment gets a newline so that it
 * ends. Then a probe word, appended after a blank, must come out as its own last token; otherwise
 * an open text or block comment swallowed it, and the result is nullopt.
 */
#include "db/internal/clause_fence.h"

#include <vector>

#include "db/internal/sql_tokens.h"

namespace brovan {

std::optional<std::string> fencedClause(std::string_view clause) {
    std::string fenced(clause);
    std::vector<SqlToken> t = sqlTokens(fenced);
    if (!t.empty() && t.back().kind == SqlTokenKind::Comment) {
        std::string_view last = std::string_view(fenced).substr(t.back().begin);
        if (last.starts_with("#") || last.starts_with("--")) fenced += '\n';
    }
    // Whatever follows must still be read as a token of its own.
    const std::string probe = fenced + " x";
    std::vector<SqlToken> after = sqlTokens(probe);
    if (after.empty() || after.back().kind != SqlTokenKind::Word ||
        after.back().begin != probe.size() - 1)
        return std::nullopt;
    return fenced;
}

}  // namespace brovan
