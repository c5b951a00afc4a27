#pragma once

#include <memory>

#include "db/export/export.h"

namespace brovan {

// Delimited text: one line per row, each value between qualifiers and followed by the
// field delimiter (the last one dropped). A qualifier inside a value is doubled, as CSV
// readers expect. With the defaults the values keep their column's padding, joined by ";".
class TBrovanToText : public TBrovanExport {
public:
    static std::shared_ptr<TBrovanToText> New(TBrovanExport& oMain);
    bool Export() override;

    std::string cRowDelimiter = "\r\n";
    std::string cTextQualifer;  // none
    std::string cFieldDelimiter = ";";
    bool lAppend = false;  // add to the end of an existing file, in place

protected:
    std::optional<Value> getOwn(std::string_view cName) const override;
    bool setOwn(std::string_view cName, const Value& v) override;
    std::vector<std::string> ownNames() const override;

private:
    void addValue(std::string& line, std::string_view value) const;
};

}  // namespace brovan
