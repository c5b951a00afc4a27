#pragma once

#include <chrono>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

// A calendar day held as a day number, so that adding an integer moves whole days.
// The empty date compares below every real date and stays empty under arithmetic.
class Date {
public:
    Date() = default;  // the empty date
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

    bool isEmpty() const { return empty_; }
    explicit operator bool() const { return !empty_; }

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

    Date operator+(int days) const { return empty_ ? Date() : fromDayNumber(days_ + days); }
    Date operator-(int days) const { return *this + (-days); }
    Date& operator+=(int days) { return *this = *this + days; }
    Date& operator-=(int days) { return *this = *this - days; }
    // Days between two real dates; 0 when either is empty.
    int operator-(const Date& other) const {
        return (empty_ || other.empty_) ? 0 : static_cast<int>(days_ - other.days_);
    }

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
