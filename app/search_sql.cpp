#include "app/search_sql.h"

#include <QList>
#include <QString>
#include <algorithm>

std::vector<std::string> SearchWords(const std::string& cText) {
    std::vector<std::string> words;
    const QString text = QString::fromStdString(cText);
    QString word;
    int length = 0;  // in characters, as the server counts them
    const auto flush = [&] {
        if (word.isEmpty()) return;
        std::string w = word.toStdString();
        if (std::find(words.begin(), words.end(), w) == words.end() &&
            static_cast<int>(words.size()) < kSearchWordsMax)
            words.push_back(std::move(w));
        word.clear();
        length = 0;
    };
    for (const uint c : text.toUcs4()) {
        if (QChar::isLetterOrNumber(c)) {
            if (length++ < kSearchWordLength)
                word += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        } else {
            flush();
        }
    }
    flush();
    return words;
}

namespace {
// Words hold letters and digits only, so no LIKE wildcard can come from them.
std::string prefix(const std::string& w,
                   const std::function<std::string(const std::string&)>& quote) {
    return "w.word LIKE " + quote(w + "%");
}
}  // namespace

std::string SearchSql(const std::vector<std::string>& aWords,
                      const std::function<std::string(const std::string&)>& quote, int nLimit,
                      int nDriver) {
    if (aWords.empty()) return {};
    const bool walk = nDriver < 0 || nDriver >= static_cast<int>(aWords.size());
    std::string sql = "SELECT c.idx, c.dstart, c.start, c.endi, c.subject, c.texto FROM citas c";
    // In the order of the day index, so that the walk stops at the limit.
    if (walk) sql += " FORCE INDEX (by_day)";
    std::vector<std::string> terms;
    if (!walk) {
        terms.push_back("c.idx IN (SELECT w.idx FROM citas_words w WHERE " +
                        prefix(aWords[static_cast<std::size_t>(nDriver)], quote) + ")");
    }
    for (std::size_t i = 0; i < aWords.size(); ++i) {
        if (!walk && static_cast<int>(i) == nDriver) continue;
        // A probe of the row's own words (a subquery with LIMIT is never turned into a join).
        terms.push_back("(SELECT 1 FROM citas_words w WHERE w.idx = c.idx AND " +
                        prefix(aWords[i], quote) + " LIMIT 1) IS NOT NULL");
    }
    const char* glue = " WHERE ";
    for (const std::string& t : terms) {
        sql += glue + t;
        glue = " AND ";
    }
    return sql + " ORDER BY c.dstart, c.start, c.idx LIMIT " + std::to_string(std::max(nLimit, 0));
}

std::string SearchCountSql(const std::vector<std::string>& aWords,
                           const std::function<std::string(const std::string&)>& quote, int nCap) {
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < aWords.size(); ++i) {
        sql += (i ? ", " : "") +
               std::string("(SELECT COUNT(*) FROM (SELECT 1 FROM citas_words w WHERE ") +
               prefix(aWords[i], quote) + " LIMIT " + std::to_string(nCap) + ") t) AS n" +
               std::to_string(i);
    }
    return sql;
}

int SearchDriver(const std::vector<long long>& aCounts, long long nCap) {
    int best = -1;
    for (std::size_t i = 0; i < aCounts.size(); ++i) {
        if (aCounts[i] >= nCap) continue;
        if (best < 0 || aCounts[i] < aCounts[static_cast<std::size_t>(best)])
            best = static_cast<int>(i);
    }
    return best;
}
