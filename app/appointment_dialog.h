#pragma once

#include <optional>
#include <string>

#include "app/series_rule.h"
#include "core/program_date.h"

class QWidget;

// What the appointment dialog edits: its working values, kept by the caller so that a
// save that fails opens the dialog again with what the user typed.
struct AppointmentForm {
    Date dDay;
    int nStart = 0;        // hours * 100 + minutes
    int nEnd = 0;          // up to 2400
    bool lAllDay = false;  // 0:00 to 24:00
    std::string cSubject;
    std::optional<std::string> cText;  // untouched by the user: as it came

    SeriesRule oRule;
    // What the Repeat controls offer: nothing (one occurrence of a series, or no table of
    // series), any rule, or the rule of a series that the controls cannot show (kept
    // unless the user chooses another).
    enum class Repeat { Hidden, Offered, Kept } repeat = Repeat::Offered;
};

// Why the form cannot be saved, as the user is told; nothing when it can.
std::optional<std::string> FormProblem(const AppointmentForm& form);

// Shows the dialog ("Adding Data" for a new appointment, "Modifying Data" for one that
// exists) until OK, CANCEL, the close box or Escape; the times snap to nSlot minutes. True
// for OK; the form then holds what the user chose (subject and text as the fields hold them).
bool RunAppointmentDialog(QWidget* parent, bool lNew, AppointmentForm& form, int nSlot, bool lAmPm);
