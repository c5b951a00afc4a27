#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

#include "app/appointment_row.h"

// One change this window made to a row of citas: the row before it (none: the
// change added it) and after it (none: the change deleted it), as stored.
struct AppointmentChange {
    std::optional<AppointmentRow> before;
    std::optional<AppointmentRow> after;
    std::string what;  // "move", "delete", ... for messages
};

// The changes that Undo takes back, newest first, and those that Redo makes
// again. A new change ends what could be redone; the oldest go beyond the limit.
class UndoStack {
public:
    explicit UndoStack(std::size_t nLimit = 50) : limit_(nLimit) {}

    void Push(AppointmentChange change);
    // Takes the change the next undo takes back (or redo makes again) off its side;
    // nothing when there is none.
    std::optional<AppointmentChange> TakeUndo();
    std::optional<AppointmentChange> TakeRedo();
    // Puts a change (back) on a side, keeping what the other side holds: an undone
    // change goes to the redo side, a redone one to the undo side, one whose write
    // failed back where it came from. A change that met another person's is not put back.
    void PutUndo(AppointmentChange change);
    void PutRedo(AppointmentChange change);
    std::size_t UndoCount() const { return undo_.size(); }
    std::size_t RedoCount() const { return redo_.size(); }

private:
    std::size_t limit_;
    std::deque<AppointmentChange> undo_;
    std::deque<AppointmentChange> redo_;
};
