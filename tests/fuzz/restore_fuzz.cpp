// The restore reader on any text: it never reads outside the text, and what it accepts
// holds only statements inside the blocks of tables its header names; the cut of an INSERT
// into head and rows stays inside it, and its rows become a bulk load's lines whole or not
// at all; a statement sent to a table built aside names that table and is otherwise the same.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "db/internal/restore_batch.h"
#include "db/internal/restore_reader.h"
#include "db/internal/restore_swap.h"
#include "db/internal/sql_tokens.h"

using namespace brovan;

namespace {

bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const BackupScript script = ReadBackup(text);
    if (!script.error.empty()) return 0;
    FUZZ_CHECK(!script.tables.empty());
    FUZZ_CHECK(!script.statements.empty());
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    for (const BackupStatement& s : script.statements) {
        FUZZ_CHECK(s.sql.data() >= begin && s.sql.data() + s.sql.size() <= end);
        FUZZ_CHECK(s.line >= 1 && s.line <= script.lines);
        // An INSERT joined to the next is cut into its head and its rows, both inside it.
        if (auto parts = splitInsert(s.sql)) {
            FUZZ_CHECK(parts->head.size() + parts->rows.size() == s.sql.size());
            FUZZ_CHECK(!parts->rows.empty() && parts->rows.front() == '(' &&
                       parts->rows.back() == ')');
            // Its rows as a bulk load's lines: all of them or nothing, one line a row, as
            // many fields as columns, no raw line end or tab inside a value.
            std::string lines = "x";
            long long rows = 0;
            if (appendLoadRows(parts->rows, parts->columns, lines, rows)) {
                FUZZ_CHECK(rows > 0 && lines.back() == '\n');
                FUZZ_CHECK(std::count(lines.begin(), lines.end(), '\n') == rows);
                FUZZ_CHECK(static_cast<size_t>(std::count(lines.begin(), lines.end(), '\t')) ==
                           static_cast<size_t>(rows) * (parts->columns - 1));
            } else {
                FUZZ_CHECK(lines == "x" && rows == 0);
            }
        }
        if (s.kind == BackupStatement::Kind::CreateDatabase) continue;
        using K = BackupStatement::Kind;
        if (s.kind == K::CreateTable || s.kind == K::Insert || s.kind == K::Lock) {
            const StagedTable staged(s.table, "0123456789abcdef");
            const std::string sql = staged.retarget(s.sql);
            const std::string table = quotedName(s.table);
            const size_t verb = s.sql.find(table);
            FUZZ_CHECK(verb != std::string_view::npos);
            FUZZ_CHECK(sql == std::string(s.sql.substr(0, verb)) + staged.stagingQuoted() +
                                  std::string(s.sql.substr(verb + table.size())));
        }
        // Named in the header, maybe in other letter case: Backup's header keeps the names
        // as the caller spelled them, its blocks as the server does.
        FUZZ_CHECK(std::any_of(script.tables.begin(), script.tables.end(),
                               [&](const std::string& t) { return sameLetters(t, s.table); }));
    }
    return 0;
}
