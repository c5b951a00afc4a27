#include "app/appointment_sql.h"

std::string SelectRangeSql(Date dFrom, Date dTo, int nFromHour, int nToHour) {
    return "SELECT * FROM citas WHERE " + RangeConditionSql(dFrom, dTo, nFromHour, nToHour) +
           " ORDER BY dstart, start, idx";
}

std::string RangeConditionSql(Date dFrom, Date dTo, int, int) {
    if (dTo.isEmpty()) return "1 = 0";
    // Whole days, on the index of dstart.
    std::string sql;
    if (!dFrom.isEmpty()) sql += "dstart >= '" + dFrom.toSql() + "' AND ";
    return sql + "dstart <= '" + dTo.toSql() + "'";
}

std::string DeleteSql(int nIdx) {
    return "DELETE FROM citas WHERE " + KeyCondition(nIdx);
}

std::string KeyCondition(int nIdx) {
    return "idx = " + std::to_string(nIdx);
}
