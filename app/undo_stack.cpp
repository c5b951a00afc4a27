/*
 * Keeps undo and redo changes in two deques, taking from and adding at the back so the newest
 * comes first, while dropping from the front when the limit is passed discards the oldest.
 */
#include "app/undo_stack.h"

namespace {
std::optional<AppointmentChange> takeLast(std::deque<AppointmentChange>& side) {
    if (side.empty()) return std::nullopt;
    AppointmentChange change = std::move(side.back());
    side.pop_back();
    return change;
}
}  // namespace

void UndoStack::Push(AppointmentChange change) {
    // A new change ends everything that could be redone.
    redo_.clear();
    PutUndo(std::move(change));
}

std::optional<AppointmentChange> UndoStack::TakeUndo() {
    return takeLast(undo_);
}

std::optional<AppointmentChange> UndoStack::TakeRedo() {
    return takeLast(redo_);
}

void UndoStack::PutUndo(AppointmentChange change) {
    undo_.push_back(std::move(change));
    while (undo_.size() > limit_) undo_.pop_front();
}

void UndoStack::PutRedo(AppointmentChange change) {
    redo_.push_back(std::move(change));
    while (redo_.size() > limit_) redo_.pop_front();
}
