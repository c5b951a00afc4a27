#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/appointment_row.h"

namespace brovan {
class TBrovanSrv;
}

// The appointments whose subject or text holds the typed words (see SearchSql).
struct SearchResult {
    std::vector<AppointmentRow> aRows;   // at most nLimit, by day and time
    bool lMore = false;                  // more rows matched than are listed
    std::optional<std::string> failure;  // why the server gave no answer
};
SearchResult FindAppointments(brovan::TBrovanSrv& oServer, const std::string& cText, int nLimit);

// One line of the result list: "Mon 01/05/2026  9:30 am - 10:00 am  Subject" (the
// first line of the text when there is no subject).
std::string FoundLine(const AppointmentRow& row, bool lAmPm);
