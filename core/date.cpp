/*
 * Parses and formats Date values in three text forms (MM/DD/YYYY, the YYYYMMDD key and YYYY-MM-DD)
 * and reads its calendar fields. Each parser maps its blank form to the empty Date, checks length
 * and separators, reads fixed-width digit groups, and validates them through year_month_day::ok.
 * An impossible day therefore yields nothing instead of a rolled-over date. Each formatter writes
 * the matching blank form for the empty date, so both toText with fromText and toKey with fromKey
 * give the empty date back.
 */
#include "core/date.h"

#include <cstdio>
#include <ctime>

using namespace std::chrono;

namespace {

bool allBlank(std::string_view s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

// Reads exactly s.size() digits; nothing when any is not a digit.
std::optional<int> digits(std::string_view s) {
    // An empty group is rejected; at most four digits are read, so the value fits in an int.
    if (s.empty()) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::optional<Date> checked(std::optional<int> y, std::optional<int> m, std::optional<int> d) {
    if (!y || !m || !d) return std::nullopt;
    year_month_day ymd{std::chrono::year(*y), std::chrono::month(static_cast<unsigned>(*m)),
                       std::chrono::day(static_cast<unsigned>(*d))};
    // Month 13 or a day such as 02/30 fails here and gives nothing.
    if (!ymd.ok()) return std::nullopt;
    return Date(ymd);
}

}  // namespace

Date Date::fromYmd(int y, unsigned m, unsigned d) {
    year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
    // Unlike the parsers, an invalid day gives the empty date rather than nothing.
    return ymd.ok() ? Date(ymd) : Date();
}

Date Date::today() {
    // The local calendar day, as the user sees it on the wall.
    const std::time_t now = system_clock::to_time_t(system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
    return fromYmd(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                   static_cast<unsigned>(local.tm_mday));
}

std::optional<Date> Date::fromText(std::string_view t) {
    // Any all-blank text, the empty string included, is the empty date; the slash mask is not all
    // blanks, so it needs its own test.
    if (allBlank(t) || t == "  /  /    ") return Date();
    if (t.size() != 10 || t[2] != '/' || t[5] != '/') return std::nullopt;
    // Month first, day second, year last, while checked takes year, month, day.
    return checked(digits(t.substr(6, 4)), digits(t.substr(0, 2)), digits(t.substr(3, 2)));
}

std::optional<Date> Date::fromKey(std::string_view k) {
    if (k.size() == 8 && allBlank(k)) return Date();
    // Only eight blanks count as the empty key; blanks of any other length fail here.
    if (k.size() != 8) return std::nullopt;
    return checked(digits(k.substr(0, 4)), digits(k.substr(4, 2)), digits(k.substr(6, 2)));
}

std::optional<Date> Date::fromSql(std::string_view t) {
    if (t.empty() || t == "0000-00-00") return Date();
    // Longer text passes the length test, so a value with a time after the date is read by its
    // first ten characters.
    if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    return checked(digits(t.substr(0, 4)), digits(t.substr(5, 2)), digits(t.substr(8, 2)));
}

int Date::year() const {
    return empty_ ? 0 : static_cast<int>(ymd().year());
}
unsigned Date::month() const {
    return empty_ ? 0 : static_cast<unsigned>(ymd().month());
}
unsigned Date::day() const {
    return empty_ ? 0 : static_cast<unsigned>(ymd().day());
}

int Date::weekday() const {
    // c_encoding counts Sunday as 0, so adding 1 gives 1 for Sunday through 7 for Saturday.
    return empty_ ? 0 : static_cast<int>(std::chrono::weekday(sysDays()).c_encoding()) + 1;
}

std::string Date::toText() const {
    if (empty_) return "  /  /    ";
    char buf[16];
    // Fields are zero-padded; year 5 is written as 0005.
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", month(), day(), year());
    return buf;
}

std::string Date::toKey() const {
    if (empty_) return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", year(), month(), day());
    return buf;
}

std::string Date::toSql() const {
    if (empty_) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", year(), month(), day());
    return buf;
}
