#pragma once

// The shell driven through its windows with the mouse, as a user drives it.
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "app/data_worker.h"
#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "shell_fixture.h"
#include "toolkit/task_panel.h"

// Character columns come back padded to their width.
inline std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Middle of the grid cell where `time` starts on `day` in the current view.
inline QPoint cellAt(TMirel* v, Date day, int time) {
    const TPoint p = v->GetCoorFromTime(time, day);
    return QPoint(static_cast<int>(p[1] + v->ColumnWidth() / 2),
                  static_cast<int>(p[0]) + v->nRowHeight / 2);
}

class ShellE2E : public ShellTest {
protected:
    TMirel* mirel() { return program->oMirel.get(); }
    QWidget* window() { return mirel()->oWindow(); }

    // Drags over the slots from `from` to the slot that starts at `lastSlot`,
    // then releases the right button there.
    void dragAndRightClick(Date day, int from, int lastSlot) {
        TMirel* v = mirel()->oView;
        const QPoint a = cellAt(v, day, from);
        const QPoint b = cellAt(v, day, lastSlot);
        QTest::mousePress(window(), Qt::LeftButton, {}, a);
        QTest::mouseMove(window(), b);
        window()->repaint();  // the paint marks the rows of the dragged range
        QTest::mouseRelease(window(), Qt::LeftButton, {}, b);
        window()->repaint();
        QTest::mouseClick(window(), Qt::RightButton, {}, b);
    }
    // A double click as the window gets it: a click, then the double click's press.
    void doubleClick(QPoint at) {
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, window()->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window(), &dbl);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
    }
    // Selects the item at `time` on `day` and releases the right button over it.
    void rightClickItem(Date day, int time) {
        const QPoint at = cellAt(mirel()->oView, day, time);
        QTest::mouseClick(window(), Qt::LeftButton, {}, at);
        QTest::mouseClick(window(), Qt::RightButton, {}, at);
    }
    TTaskLink* link(const QString& text) {
        for (TTaskPanel* panel : program->oExBar->aPanels()) {
            for (TTaskLink* l : panel->aLinks()) {
                if (l->cText() == text) return l;
            }
        }
        ADD_FAILURE() << "no link " << text.toStdString();
        return nullptr;
    }
    bool shows(TMirel* v, int idx) {
        const std::vector<int> keys = loadedKeys();
        return v == mirel()->oView && std::count(keys.begin(), keys.end(), idx) == 1;
    }
    Date someDay() const { return Date::today() + 1; }
    // Until what the program asked of its data worker has come back (the repeat marks
    // after a load, the start-up extension of series).
    void settle() {
        for (int i = 0; i < 1000 && program->oData->Pending() > 0; ++i) QTest::qWait(5);
        EXPECT_EQ(program->oData->Pending(), 0);
    }
};
