/*
 * Finds a table's generated columns by running SHOW COLUMNS and keeping rows whose Extra field
 * mentions GENERATED. It keeps each answer in a process-wide map guarded by one mutex, keyed by
 * host, port, database and table joined with line feeds. Names found and names tested are
 * lower-cased.
 */
#include "db/internal/generated_columns.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "db/binding/field_desc.h"
#include "db/query.h"
#include "db/server.h"

namespace brovan {

std::optional<std::vector<std::string>> generatedColumns(TBrovanSrv& srv,
                                                         const std::string& cTable) {
    auto q = srv.Query("SHOW COLUMNS FROM " + cTable);
    if (!q) return std::nullopt;
    std::optional<std::vector<std::string>> names;
    // Without a result set, names stays unset, so the caller gets the same nothing as for a failed
    // query and nothing is remembered.
    if (q->hResult) {
        // FieldRaw counts from 1: column 1 is Field and column 6 is Extra.
        names.emplace();
        // Field, Type, Null, Key, Default, Extra ("VIRTUAL GENERATED", "STORED GENERATED").
        for (q->GoTop(); !q->Eof(); q->Skip())
            if (std::string(q->FieldRaw(6)).find("GENERATED") != std::string::npos)
                names->push_back(lowerAscii(std::string(q->FieldRaw(1))));
    }
    q->End();
    return names;
}

namespace {

std::mutex rememberedLock;
std::map<std::string, std::vector<std::string>>& remembered() {
    static std::map<std::string, std::vector<std::string>> byTable;
    return byTable;
}

std::string keyOf(const TBrovanSrv& srv, const std::string& cTable) {
    return srv.cHost + '\n' + std::to_string(srv.nPort) + '\n' + srv.cDBName + '\n' + cTable;
}

}  // namespace

std::optional<std::vector<std::string>> rememberedGeneratedColumns(TBrovanSrv& srv,
                                                                   const std::string& cTable) {
    const std::string key = keyOf(srv, cTable);
    {
        // The lock is let go before querying so a server round trip does not block other lookups;
        // two threads may then both query one table, and the later store wins.
        std::lock_guard<std::mutex> hold(rememberedLock);
        auto it = remembered().find(key);
        if (it != remembered().end()) return it->second;
    }
    auto names = generatedColumns(srv, cTable);
    // Only successful lookups are remembered, so a failure is asked again on the next call.
    if (names) {
        std::lock_guard<std::mutex> hold(rememberedLock);
        remembered()[key] = *names;
    }
    return names;
}

void forgetGeneratedColumns(TBrovanSrv& srv, const std::string& cTable) {
    std::lock_guard<std::mutex> hold(rememberedLock);
    remembered().erase(keyOf(srv, cTable));
}

bool isGenerated(const std::vector<std::string>& generated, const std::string& cName) {
    std::string name = lowerAscii(cName);
    return std::find(generated.begin(), generated.end(), name) != generated.end();
}

}  // namespace brovan
