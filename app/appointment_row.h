#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/program_date.h"

namespace brovan {
class TBrovanQry;
}

// One row of citas as it was read, NULLs kept apart from empty values: a
// write of the program changes the row only while it is still like this, so
// that another person's change is never overwritten unseen.
struct AppointmentRow {
    int idx = 0;
    Date day;
    std::optional<long long> start;
    std::optional<long long> endi;
    std::optional<std::string> subject;  // without the blanks the library pads it with
    std::optional<std::string> text;

    bool operator==(const AppointmentRow&) const = default;
};

// The current row of a query on citas.
AppointmentRow ReadAppointment(brovan::TBrovanQry& qry);

// Whether the subject the dialog holds is the one read: blanks around it do not
// count, and an empty subject is the same as none (both are stored as NULL).
bool SameSubject(const std::optional<std::string>& a, const std::optional<std::string>& b);

// What another person changed between two readings of a row, one line per
// column: Subject: "old" -> "new". Times as 9:30, days as MM/DD/YYYY.
std::string DescribeChanges(const AppointmentRow& before, const AppointmentRow& after);
