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
// The condition of one word as the start of a word of the table. Words hold letters and
// digits only, but any text is matched as it is: the LIKE wildcards and the escape mark
// in it are escaped (the mark is one no SQL mode reads in a literal).
std::string prefix(const std::string& w, brovan::ValueArray& values) {
    std::string pattern;
    for (const char c : w) {
        if (c == '%' || c == '_' || c == '!') pattern += '!';
        pattern += c;
    }
    values.push_back(brovan::Value::memo(pattern + "%"));
    return "w.word LIKE ? ESCAPE '!'";
}
}  // namespace

BoundSql SearchSql(const std::vector<std::string>& aWords, int nLimit, bool lWalk) {
    if (aWords.empty()) return {};
    const std::string columns = "SELECT c.idx, c.dstart, c.start, c.endi, c.subject, c.texto";
    const std::string order = " ORDER BY c.dstart, c.start, c.idx";
    const std::string limit = " LIMIT " + std::to_string(std::max(nLimit, 0));
    BoundSql out;
    std::string where;
    for (const std::string& w : aWords) {
        where += where.empty() ? " WHERE " : " AND ";
        // A probe of the row's own words (a subquery with LIMIT never becomes a join).
        where += lWalk ? "(SELECT 1 FROM citas_words w WHERE w.idx = c.idx AND " +
                             prefix(w, out.values) + " LIMIT 1) IS NOT NULL"
                       : "c.idx IN (SELECT w.idx FROM citas_words w WHERE " +
                             prefix(w, out.values) + ")";
    }
    // In the order of the day index, so that the walk stops at the limit.
    if (lWalk) {
        out.sql = columns + " FROM citas c FORCE INDEX (by_day)" + where + order + limit;
    } else {
        // The long texts stay out of the sort.
        out.sql = columns + " FROM (SELECT c.idx FROM citas c" + where + order + limit +
                  ") k JOIN citas c ON c.idx = k.idx" + order;
    }
    return out;
}

BoundSql SearchCountSql(const std::vector<std::string>& aWords, int nCap) {
    BoundSql out{"SELECT ", {}};
    for (std::size_t i = 0; i < aWords.size(); ++i) {
        out.sql += (i ? ", " : "") +
                   std::string("(SELECT COUNT(*) FROM (SELECT 1 FROM citas_words w WHERE ") +
                   prefix(aWords[i], out.values) + " LIMIT " + std::to_string(nCap) + ") t) AS n" +
                   std::to_string(i);
    }
    return out;
}

bool SearchWalks(const std::vector<long long>& aCounts, long long nCap) {
    return !aCounts.empty() &&
           std::all_of(aCounts.begin(), aCounts.end(), [nCap](long long n) { return n >= nCap; });
}
