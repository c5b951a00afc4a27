#include "db/generated_columns.h"

#include <algorithm>

#include "db/binding/field_desc.h"
#include "db/query.h"
#include "db/server.h"

namespace brovan {

std::optional<std::vector<std::string>> generatedColumns(TBrovanSrv& srv,
                                                         const std::string& cTable) {
    auto q = srv.Query("SHOW COLUMNS FROM " + cTable);
    if (!q) return std::nullopt;
    std::optional<std::vector<std::string>> names;
    if (q->hResult) {
        names.emplace();
        // Field, Type, Null, Key, Default, Extra ("VIRTUAL GENERATED", "STORED GENERATED").
        for (q->GoTop(); !q->Eof(); q->Skip())
            if (std::string(q->FieldRaw(6)).find("GENERATED") != std::string::npos)
                names->push_back(lowerAscii(std::string(q->FieldRaw(1))));
    }
    q->End();
    return names;
}

bool isGenerated(const std::vector<std::string>& generated, const std::string& cName) {
    std::string name = lowerAscii(cName);
    return std::find(generated.begin(), generated.end(), name) != generated.end();
}

}  // namespace brovan
