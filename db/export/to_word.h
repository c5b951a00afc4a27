#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db/brovan_export.h"
#include "db/export/export.h"

namespace brovan {

// A word-processor document (.docx) holding one table: a bold header row of the column
// names (repeated on each page), then one row per query row, each cell the value through
// its column's picture (SQL NULL empty). Line breaks and tabs in a value stay line breaks and tabs.
// The document's text is streamed to disk, so memory stays flat in the row count.
class BROVAN_EXPORT TBrovanToWord : public TBrovanExport {
public:
    static std::shared_ptr<TBrovanToWord> New(TBrovanExport& oMain);
    bool Export() override;

    bool lOpened = false;  // kept for callers: no running application is attached
    long long nRow = 1;    // the table's rows written so far, from 1

protected:
    std::optional<Value> getOwn(std::string_view cName) const override;
    bool setOwn(std::string_view, const Value&) override { return false; }
    std::vector<std::string> ownNames() const override { return {}; }
};

// A value as the runs of one paragraph: escaped, line breaks as <w:br/>, tabs as <w:tab/>.
BROVAN_EXPORT std::string wordRuns(std::string_view text, bool bold = false);

}  // namespace brovan
