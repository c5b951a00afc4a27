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
// nDense: a word that starts this many rows of the word table is in a large
// part of the appointments, and walking them by day finds the first ones soonest.
inline constexpr int kSearchDense = 20000;
SearchResult FindAppointments(brovan::TBrovanSrv& oServer, const std::string& cText, int nLimit,
                              int nDense = kSearchDense);

// One line of the result list: "Mon 01/05/2026  9:30 am - 10:00 am  Subject" (the
// first line of the text when there is no subject).
std::string FoundLine(const AppointmentRow& row, bool lAmPm);
