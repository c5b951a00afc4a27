/*
 * Text helpers shared by the administrative statements: lowercased and qualified quoted names,
 * escaped string literals, comma lists of table names, a file readability check and the name of a
 * field given as text or as an array.
 */
#include "db/internal/admin_text.h"

#include <cctype>
#include <fstream>

#include "db/binding/mysql_binding.h"
#include "db/builders.h"
#include "db/internal/text_util.h"
#include "db/switches.h"

namespace brovan::admin {

std::string lowerName(std::string_view cName) {
    return sqlName(B_LOWERCASE(cName));
}

std::string qualifiedName(std::string_view cName) {
    std::string name = std::string(text::trimSpaces(cName));
    size_t dot = name.find('.');
    // A name with exactly one dot stays as written when neither part needs quoting; anything else
    // is trimmed and quoted as a single name.
    if (dot != std::string::npos && name.find('.', dot + 1) == std::string::npos) {
        std::string first = name.substr(0, dot), second = name.substr(dot + 1);
        if (sqlName(first) == first && sqlName(second) == second) return name;
    }
    return sqlName(name);
}

std::string textLiteral(std::string_view cText, const ConnectionHandle& hMysql) {
    // Escaping goes through the connection when there is one, and through VAL2ESCAPE otherwise.
    return "'" + (hMysql ? MYSQLESCAPE(cText, hMysql) : VAL2ESCAPE(cText)) + "'";
}

std::string tableList(const std::vector<std::string>& aTables) {
    std::string out;
    for (const std::string& t : aTables) {
        if (!out.empty()) out += ", ";
        out += sqlTableName(t);
    }
    return out;
}

bool readableFile(const std::string& cFile) {
    // Readable means only that the file opens for binary reading.
    std::ifstream in(cFile, std::ios::binary);
    return static_cast<bool>(in);
}

std::string elementName(const Value& uField) {
    if (uField.isArray())
        return uField.array().empty() ? std::string() : uField.array()[0].toText();
    return uField.toText();
}

}  // namespace brovan::admin
