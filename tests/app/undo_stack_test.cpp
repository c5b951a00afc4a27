/*
 * Tests UndoStack on its own, using single-row move changes: undo and redo come back newest first,
 * a fresh Push empties the redo side, and a size limit drops the oldest entries.
 */
#include <gtest/gtest.h>

#include "app/undo_stack.h"

namespace {

// Builds a move of row 1 from [start-30, start] to [start, start+30]. For example, moveTo(900)
// moves 870–900 to 900–930, so the after start tells which change came back.
AppointmentChange moveTo(int start) {
    AppointmentRow before{1, Date::fromYmd(2024, 5, 6), start - 30, start, "a", std::nullopt};
    AppointmentRow after = before;
    after.start = start;
    after.endi = start + 30;
    return {before, after, "move"};
}

TEST(UndoStack, UndoThenRedoInReverseOrderAndANewChangeEndsRedo) {
    UndoStack stack;
    stack.Push(moveTo(900));
    stack.Push(moveTo(1000));
    auto last = stack.TakeUndo();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->after->start, 1000);
    stack.PutRedo(*last);
    EXPECT_EQ(stack.UndoCount(), 1u);
    EXPECT_EQ(stack.RedoCount(), 1u);
    auto again = stack.TakeRedo();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->after->start, 1000);
    stack.PutUndo(*again);  // redone: still redo-able after a failed write, not cleared
    EXPECT_EQ(stack.UndoCount(), 2u);

    stack.PutRedo(*stack.TakeUndo());
    stack.Push(moveTo(1100));  // a new change: what was undone can no longer be redone
    EXPECT_EQ(stack.RedoCount(), 0u);
    EXPECT_FALSE(stack.TakeRedo());
}

TEST(UndoStack, KeepsTheNewestUpToItsLimit) {
    UndoStack stack(20);
    for (int n = 0; n < 25; ++n) stack.Push(moveTo(100 + n));
    EXPECT_EQ(stack.UndoCount(), 20u);
    // With a limit of 20 and 25 pushes, the changes with starts 100 to 104 were dropped. Undo
    // therefore yields 124 down to 105 and then nothing.
    for (int n = 24; n >= 5; --n) {
        auto c = stack.TakeUndo();
        ASSERT_TRUE(c);
        EXPECT_EQ(c->after->start, 100 + n);
    }
    EXPECT_FALSE(stack.TakeUndo());
}

}  // namespace
