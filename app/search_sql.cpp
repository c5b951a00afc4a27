#include "app/search_sql.h"

#include <QString>
#include <QList>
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
            if (length++ < kSearchWordLength) word += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        } else {
            flush();
        }
    }
    flush();
    return words;
}

std::string SearchSql(const std::vector<std::string>& aWords,
                      const std::function<std::string(const std::string&)>& quote, int nLimit) {
    if (aWords.empty()) return {};
    std::string sql = "SELECT c.idx, c.dstart, c.start, c.endi, c.subject, c.texto FROM citas c";
    const char* glue = " WHERE ";
    for (const std::string& w : aWords) {
        // Words hold letters and digits only, so no LIKE wildcard can come from them.
        sql += glue;
        sql +=
            "c.idx IN (SELECT w.idx FROM citas_words w WHERE w.word LIKE " + quote(w + "%") + ")";
        glue = " AND ";
    }
    return sql + " ORDER BY c.dstart, c.start, c.idx LIMIT " + std::to_string(std::max(nLimit, 0));
}
