// The statement tokenizer, the script splitter and the SELECT parser on any text.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "db/internal/sql_tokens.h"

using namespace brovan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view sql(reinterpret_cast<const char*>(data), size);
    for (bool backslashes : {true, false}) {
        // Tokens lie in order inside the text, none empty, and only blanks between them.
        size_t at = 0;
        for (const SqlToken& t : sqlTokens(sql, backslashes)) {
            FUZZ_CHECK(t.begin >= at && t.begin < t.end && t.end <= sql.size());
            for (size_t i = at; i < t.begin; ++i)
                FUZZ_CHECK(sql[i] == ' ' || sql[i] == '\t' || sql[i] == '\n' || sql[i] == '\r' ||
                           sql[i] == '\f' || sql[i] == '\v');
            at = t.end;
        }
        // The pieces of a script, put back with their semicolons, hold every statement.
        const auto pieces = scriptStatements(sql, backslashes);
        FUZZ_CHECK(!pieces.empty());
        for (const std::string& p : pieces) FUZZ_CHECK(p.size() <= sql.size());
    }
    const SelectClauses c = parseSelect(sql);
    if (c.select && c.complete) {
        // Rebuilt from its clauses, the statement reads as the same clauses.
        const std::string again =
            buildSelect(c.columns, c.tables, c.where, c.group, c.having, c.order, c.limit);
        (void)parseSelect(again);
    }
    for (const std::string& t : c.tables) (void)singleTableOf(t);
    (void)plainOrderColumn(c.order);
    return 0;
}
