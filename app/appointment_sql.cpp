#include "app/appointment_sql.h"

namespace {
// Day and clock time as one number, YYYYMMDDhhmm, in the server's terms.
const char* const kMoment = "(dstart + 0) * 10000 + start";

long long moment(Date d, int nHour) {
    const long long day = d.year() * 10000LL + d.month() * 100LL + d.day();
    return day * 10000LL + nHour * 100LL;
}
}  // namespace

std::string SelectRangeSql(Date dFrom, Date dTo, int nFromHour, int nToHour) {
    return "SELECT * FROM citas WHERE " + RangeConditionSql(dFrom, dTo, nFromHour, nToHour);
}

std::string RangeConditionSql(Date dFrom, Date dTo, int nFromHour, int nToHour) {
    std::string sql;
    if (dTo.isEmpty()) return "1 = 0";
    // The day range first, so the server can use its index on dstart.
    if (!dFrom.isEmpty()) {
        sql += "dstart >= '" + dFrom.toSql() + "' AND ";
        sql += std::string(kMoment) + " >= " + std::to_string(moment(dFrom, nFromHour)) + " AND ";
    }
    sql += "dstart <= '" + dTo.toSql() + "' AND ";
    sql += std::string(kMoment) + " <= " + std::to_string(moment(dTo, nToHour));
    return sql;
}

std::string DeleteSql(int nIdx) {
    return "DELETE FROM citas WHERE " + KeyCondition(nIdx);
}

std::string KeyCondition(int nIdx) {
    return "idx = " + std::to_string(nIdx);
}
