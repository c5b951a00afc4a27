// Accounts and privileges. User, host and password go into the statements as escaped
// literals; the password is masked wherever a statement is shown (db/secrets.h).
#include "db/builders.h"
#include "db/internal/admin_text.h"
#include "db/internal/text_util.h"
#include "db/literals.h"
#include "db/server.h"
#include "db/switches.h"

namespace brovan {

using namespace admin;

namespace {

// "db" of "db.*": "*" for every database, else the name quoted. "_" and "%" are
// wildcards there: escaped, the grant names this one database and no other.
std::string grantDatabase(const std::string& cDB) {
    std::string db = std::string(text::trimSpaces(cDB));
    if (db.empty() || db == "*") return "*";
    std::string escaped;
    for (char c : db) {
        if (c == '_' || c == '%' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return sqlName(escaped);
}

std::string privilegeList(const std::vector<std::string>& aPrivileges) {
    std::string list = SQLSTRINGFROMARRAY(aPrivileges);
    return list.empty() ? "ALL PRIVILEGES" : list;
}

// An account part written as the server reads it: a plain name as it is, else a literal.
std::string accountPart(const std::string& part, const ConnectionHandle& h) {
    return sqlName(part) == part ? part : textLiteral(part, h);
}

// One pair of quotes around an account part, as in 'bob'@'localhost', is not part of it.
std::string unquoted(std::string part) {
    part = std::string(text::trimSpaces(part));
    if (part.size() >= 2 && (part[0] == '\'' || part[0] == '"' || part[0] == '`') &&
        part.back() == part[0])
        part = part.substr(1, part.size() - 2);
    return part;
}

}  // namespace

bool TBrovanSrv::AddUser(const std::string& cHostIn, const std::string& cUserIn,
                         const std::string& cPasswordIn, const std::string& cDB, bool lCreateDB,
                         const std::vector<std::string>& aPrivileges, const std::string& cOptions) {
    const std::string host = std::string(text::trimSpaces(cHostIn.empty() ? cHost : cHostIn));
    const std::string user = std::string(text::trimSpaces(cUserIn));
    const std::string& password = cPasswordIn;  // blanks are part of a password
    if (host.empty() || user.empty()) return false;
    const std::string database = grantDatabase(cDB);
    if (lCreateDB && database != "*" && !DBExist(std::string(text::trimSpaces(cDB))) &&
        !DBCreate(std::string(text::trimSpaces(cDB))))
        return false;
    std::string sql = "GRANT " + privilegeList(aPrivileges) + " ON " + database + ".* TO " +
                      textLiteral(user, hMysql) + "@" + textLiteral(host, hMysql);
    if (!password.empty()) sql += " IDENTIFIED BY " + textLiteral(password, hMysql);
    if (!text::trimSpaces(cOptions).empty()) sql += " WITH " + cOptions;
    return SqlQuery(sql);
}

bool TBrovanSrv::RevokePrivileges(const std::string& cHostIn, const std::string& cUserIn,
                                  const std::string& cDB,
                                  const std::vector<std::string>& aPrivileges) {
    const std::string host = std::string(text::trimSpaces(cHostIn.empty() ? cHost : cHostIn));
    const std::string user = std::string(text::trimSpaces(cUserIn));
    if (host.empty() || user.empty()) return false;
    return SqlQuery("REVOKE " + privilegeList(aPrivileges) + " ON " + grantDatabase(cDB) +
                    ".* FROM " + textLiteral(user, hMysql) + "@" + textLiteral(host, hMysql));
}

bool TBrovanSrv::DropUser(const std::string& cUser, const std::string& cHostIn) {
    std::string user = std::string(text::trimSpaces(cUser));
    std::string host = std::string(text::trimSpaces(cHostIn));
    if (host.empty()) {
        if (size_t at = user.rfind('@'); at != std::string::npos && at > 0) {
            host = unquoted(user.substr(at + 1));
            user = user.substr(0, at);
        }
    }
    user = unquoted(user);
    std::string sql = "DROP USER " + accountPart(user, hMysql);
    if (!host.empty()) sql += "@" + accountPart(host, hMysql);
    return SqlQuery(sql);
}

bool TBrovanSrv::RenameUser(const std::string& cUser, const std::string& cHostIn,
                            const std::string& cNewUser) {
    // Account names tell their letter case apart: as given, without outer blanks.
    auto literal = [&](const std::string& s) { return textLiteral(text::trimSpaces(s), hMysql); };
    const std::string host = literal(cHostIn);
    return SqlQuery("RENAME USER " + literal(cUser) + "@" + host + " TO " + literal(cNewUser) +
                    "@" + host);
}

}  // namespace brovan
