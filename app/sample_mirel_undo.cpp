// Undo and redo of the changes made in this window, and the bar after a delete.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "app/appointment_sql.h"
#include "app/sample_mirel.h"
#include "calendar/mirel.h"
#include "toolkit/message_box.h"
#include "toolkit/panel.h"

using namespace brovan;

void SampleMirel::remember(AppointmentChange change) {
    oUndo.Push(std::move(change));
    // Its Undo would now take back another change than the delete it names.
    if (oUndoBar) oUndoBar->hide();
}

bool SampleMirel::Undo() {
    return undoOrRedo(false);
}

bool SampleMirel::Redo() {
    return undoOrRedo(true);
}

bool SampleMirel::undoOrRedo(bool lRedo) {
    // Not under a drag, the dialog or a menu: they work on the items a reload replaces.
    if (liveBusy()) return false;
    std::optional<AppointmentChange> change = lRedo ? oUndo.TakeRedo() : oUndo.TakeUndo();
    if (!change) return false;
    if (oUndoBar) oUndoBar->hide();
    const std::optional<AppointmentRow>& from = lRedo ? change->before : change->after;
    const std::optional<AppointmentRow>& to = lRedo ? change->after : change->before;
    std::string why;
    const WriteResult result =
        runWrite([&](TBrovanSrv& srv) { return ApplyChange(srv, from, to); }, why);
    const std::string verb = lRedo ? "redone" : "undone";
    if (result.kind == WriteResult::Failed) {
        // Nothing is lost: the change can be tried again.
        const std::string what = change->what;
        if (lRedo)
            oUndo.PutRedo(std::move(*change));
        else
            oUndo.PutUndo(std::move(*change));
        tellWriteFailure(oMirel->oView, "The " + what + " could not be " + verb, why);
        return false;
    }
    if (result.kind == WriteResult::Unknown) {
        // Which side it belongs on is not known: it is dropped, the view shows the table.
        tellMaybeWritten(oMirel->oView, "The " + change->what + " may have been " + verb, why);
        return false;
    }
    if (result.kind == WriteResult::Done) {
        (lRedo ? change->after : change->before) = result.row;
        if (lRedo)
            oUndo.PutUndo(std::move(*change));
        else
            oUndo.PutRedo(std::move(*change));
        reload(oMirel->oView);
        return true;
    }
    // Someone else's change is in the way: it stays, and this change is dropped.
    reload(oMirel->oView);
    std::string text = "Nothing was " + verb + ": ";
    if (result.kind == WriteResult::Gone) {
        text += "someone else deleted the appointment meanwhile.";
    } else {
        const std::string changes = from ? DescribeChanges(*from, *result.row) : std::string();
        text += "someone else changed the appointment meanwhile" +
                (changes.empty() ? std::string(".") : ":\n\n" + changes);
    }
    MsgInfo(QString::fromStdString(text), oWnd.get());
    return false;
}

void SampleMirel::showUndoBar() {
    if (!oPanelMirel) return;
    if (!oUndoBar) {
        auto* bar = new QFrame(oPanelMirel.data());
        bar->setObjectName(QStringLiteral("undoBar"));
        bar->setFrameShape(QFrame::StyledPanel);
        bar->setAutoFillBackground(true);
        bar->setStyleSheet(
            QStringLiteral("#undoBar { background: rgb(50, 50, 50); border-radius: 4px; } "
                           "#undoBar QLabel { color: white; } "
                           "#undoBar QPushButton { color: rgb(140, 200, 255); border: none; "
                           "font-weight: bold; }"));
        auto* layout = new QHBoxLayout(bar);
        layout->setContentsMargins(12, 6, 12, 6);
        layout->addWidget(new QLabel(QStringLiteral("Appointment deleted -"), bar));
        auto* button = new QPushButton(QStringLiteral("Undo"), bar);
        button->setCursor(Qt::PointingHandCursor);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, bar, [this] {
            if (oUndoBar) oUndoBar->hide();
            Undo();
        });
        auto* timer = new QTimer(bar);
        timer->setObjectName(QStringLiteral("undoBarTimer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, bar, &QWidget::hide);
        oUndoBar = bar;
    }
    oUndoBar->adjustSize();
    const QSize size = oUndoBar->sizeHint();
    const QWidget* panel = oPanelMirel.data();
    oUndoBar->setGeometry((panel->width() - size.width()) / 2, panel->height() - size.height() - 24,
                          size.width(), size.height());
    oUndoBar->raise();
    oUndoBar->show();
    oUndoBar->findChild<QTimer*>(QStringLiteral("undoBarTimer"))->start(nUndoBarMs);
}
