/*
 * Reads one citas row into an AppointmentRow that keeps NULL apart from empty values. It compares
 * subjects the way they are stored, and renders the differences between two readings as one line
 * per changed column.
 */
#include "app/appointment_row.h"

#include "db/query.h"

namespace {

std::string rtrimmed(std::string s) {
    // For an all-blank string, npos + 1 wraps to 0 and the whole string is erased.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

std::optional<std::string> textOf(brovan::TBrovanQry& qry, const char* column) {
    // NULL is tested before reading, so a NULL column becomes nullopt rather than "" or 0.
    if (qry.FieldIsNull(qry.FieldPos(column))) return std::nullopt;
    return qry[column].toText();
}

std::optional<long long> numberOf(brovan::TBrovanQry& qry, const char* column) {
    if (qry.FieldIsNull(qry.FieldPos(column))) return std::nullopt;
    return qry[column].toInt();
}

std::string timeText(const std::optional<long long>& n) {
    if (!n) return "none";
    const long long h = *n / 100;
    // hhmm split in two: 905 gives "9:05".
    const long long m = *n % 100;
    return std::to_string(h) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

std::string quoted(const std::optional<std::string>& s) {
    if (!s) return "none";
    // One line of the message: a long text shows its start.
    constexpr size_t kShown = 60;
    std::string t = *s;
    for (char& c : t)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    if (t.size() > kShown) t = t.substr(0, kShown) + "...";
    return "\"" + t + "\"";
}

}  // namespace

AppointmentRow ReadAppointment(brovan::TBrovanQry& qry) {
    AppointmentRow row;
    row.idx = static_cast<int>(qry["idx"].toInt());
    row.day = qry["dstart"].toDate();
    row.start = numberOf(qry, "start");
    row.endi = numberOf(qry, "endi");
    row.subject = textOf(qry, "subject");
    // Trailing blanks are removed, so a padded subject compares equal to the one written.
    if (row.subject) row.subject = rtrimmed(*row.subject);
    row.text = textOf(qry, "texto");
    return row;
}

bool SameSubject(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    // A subject is stored without the blanks around it.
    const auto trim = [](const std::optional<std::string>& s) {
        const std::string t = s.value_or("");
        const size_t first = t.find_first_not_of(' ');
        // A subject that is absent and one that is all blanks both become "", so they count as the
        // same.
        return first == std::string::npos ? std::string() : rtrimmed(t.substr(first));
    };
    return trim(a) == trim(b);
}

std::string DescribeChanges(const AppointmentRow& before, const AppointmentRow& after) {
    std::string out;
    const auto line = [&out](const std::string& what, const std::string& was,
                             const std::string& now) {
        if (was != now) out += what + ": " + was + " -> " + now + "\n";
    };
    line("Day", before.day.isEmpty() ? "none" : before.day.toText(),
         after.day.isEmpty() ? "none" : after.day.toText());
    line("Start", timeText(before.start), timeText(after.start));
    line("End", timeText(before.endi), timeText(after.endi));
    if (!SameSubject(before.subject, after.subject))
        line("Subject", quoted(before.subject), quoted(after.subject));
    if (before.text != after.text) line("Text", quoted(before.text), quoted(after.text));
    // Drops the newline after the last line; an unchanged row gives "".
    if (!out.empty()) out.pop_back();
    return out;
}
