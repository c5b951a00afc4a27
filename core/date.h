#pragma once

#include <chrono>
#include <compare>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace brovan {

// A calendar day held as a day number, so that adding an integer moves whole days.
// The empty date compares below every real date and stays empty under arithmetic.
// Part of the database library's interface (values hold dates); defined wholly in this
// header, so that the library and a program using it share one definition without linking
// anything for it.
class Date {
public:
    Date() = default;  // the empty date
    // The day of a calendar day number, or of a year, month and day.
    explicit Date(std::chrono::sys_days days)
        : days_(days.time_since_epoch().count()), empty_(false) {}
    explicit Date(std::chrono::year_month_day ymd) : Date(std::chrono::sys_days(ymd)) {}

    // An invalid day (Feb 30) gives the empty date.
    static Date fromYmd(int year, unsigned month, unsigned day);
    static Date today();
    // "MM/DD/YYYY"; blank or malformed text gives nothing, all blanks gives the empty date.
    static std::optional<Date> fromText(std::string_view text);
    // "YYYYMMDD"; eight blanks give the empty date.
    static std::optional<Date> fromKey(std::string_view key);
    // "YYYY-MM-DD" as the server writes dates; "0000-00-00" gives the empty date.
    static std::optional<Date> fromSql(std::string_view text);

    // Whether it is the empty date (false as a condition).
    bool isEmpty() const { return empty_; }
    explicit operator bool() const { return !empty_; }

    // The day as the standard library counts it; undefined for the empty date.
    std::chrono::sys_days sysDays() const {
        return std::chrono::sys_days(std::chrono::days(days_));
    }
    std::chrono::year_month_day ymd() const { return std::chrono::year_month_day(sysDays()); }
    int year() const;        // 0 for the empty date
    unsigned month() const;  // 1..12, 0 for the empty date
    unsigned day() const;    // 1..31, 0 for the empty date
    int weekday() const;     // 1 = Sunday .. 7 = Saturday, 0 for the empty date

    std::string toText() const;  // "MM/DD/YYYY", "  /  /    " when empty
    std::string toKey() const;   // "YYYYMMDD", eight blanks when empty
    std::string toSql() const;   // "YYYY-MM-DD", empty text when empty

    // That many days later or earlier; the empty date stays empty.
    Date operator+(int days) const { return empty_ ? Date() : fromDayNumber(days_ + days); }
    Date operator-(int days) const { return *this + (-days); }
    Date& operator+=(int days) { return *this = *this + days; }
    Date& operator-=(int days) { return *this = *this - days; }
    // Days between two real dates; 0 when either is empty.
    int operator-(const Date& other) const {
        return (empty_ || other.empty_) ? 0 : static_cast<int>(days_ - other.days_);
    }

    // Equal days, or both empty; the empty date orders before every real one.
    bool operator==(const Date& o) const {
        return empty_ == o.empty_ && (empty_ || days_ == o.days_);
    }
    std::strong_ordering operator<=>(const Date& o) const {
        if (empty_ || o.empty_) return !empty_ <=> !o.empty_;
        return days_ <=> o.days_;
    }

private:
    static Date fromDayNumber(long long n) {
        return Date(std::chrono::sys_days(std::chrono::days(n)));
    }

    long long days_ = 0;
    bool empty_ = true;
};

namespace date_detail {

inline bool allBlank(std::string_view s) {
    for (char c : s)
        if (c != ' ') return false;
    return true;
}

// Reads exactly s.size() digits; nothing when any is not a digit.
inline std::optional<int> digits(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

inline std::optional<Date> checked(std::optional<int> y, std::optional<int> m,
                                   std::optional<int> d) {
    if (!y || !m || !d) return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year(*y),
                                    std::chrono::month(static_cast<unsigned>(*m)),
                                    std::chrono::day(static_cast<unsigned>(*d))};
    if (!ymd.ok()) return std::nullopt;
    return Date(ymd);
}

}  // namespace date_detail

inline Date Date::fromYmd(int y, unsigned m, unsigned d) {
    std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m),
                                    std::chrono::day(d)};
    return ymd.ok() ? Date(ymd) : Date();
}

inline Date Date::today() {
    // The local calendar day, as the user sees it on the wall.
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    return fromYmd(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                   static_cast<unsigned>(local.tm_mday));
}

inline std::optional<Date> Date::fromText(std::string_view t) {
    using namespace date_detail;
    if (allBlank(t) || t == "  /  /    ") return Date();
    if (t.size() != 10 || t[2] != '/' || t[5] != '/') return std::nullopt;
    return checked(digits(t.substr(6, 4)), digits(t.substr(0, 2)), digits(t.substr(3, 2)));
}

inline std::optional<Date> Date::fromKey(std::string_view k) {
    using namespace date_detail;
    if (k.size() == 8 && allBlank(k)) return Date();
    if (k.size() != 8) return std::nullopt;
    return checked(digits(k.substr(0, 4)), digits(k.substr(4, 2)), digits(k.substr(6, 2)));
}

inline std::optional<Date> Date::fromSql(std::string_view t) {
    using namespace date_detail;
    if (t.empty() || t == "0000-00-00") return Date();
    if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    return checked(digits(t.substr(0, 4)), digits(t.substr(5, 2)), digits(t.substr(8, 2)));
}

inline int Date::year() const {
    return empty_ ? 0 : static_cast<int>(ymd().year());
}
inline unsigned Date::month() const {
    return empty_ ? 0 : static_cast<unsigned>(ymd().month());
}
inline unsigned Date::day() const {
    return empty_ ? 0 : static_cast<unsigned>(ymd().day());
}

inline int Date::weekday() const {
    return empty_ ? 0 : static_cast<int>(std::chrono::weekday(sysDays()).c_encoding()) + 1;
}

inline std::string Date::toText() const {
    if (empty_) return "  /  /    ";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u/%02u/%04d", month(), day(), year());
    return buf;
}

inline std::string Date::toKey() const {
    if (empty_) return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", year(), month(), day());
    return buf;
}

inline std::string Date::toSql() const {
    if (empty_) return {};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", year(), month(), day());
    return buf;
}

}  // namespace brovan
