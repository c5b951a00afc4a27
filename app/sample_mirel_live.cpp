// Live updates: the shown range follows what other programs write to citas.
#include <QApplication>

#include "app/appointment_sql.h"
#include "app/error_handler.h"
#include "app/live_watch.h"
#include "app/sample_mirel.h"
#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "db/error.h"

bool SampleMirel::liveBusy() const {
    // A reload under a drag, the dialog or a menu would pull the items from under them.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return true;
    if (QApplication::mouseButtons() != Qt::NoButton) return true;
    if (!oMirel || !oMirel->oView) return true;
    return oMirel->IsDragging() || oMirel->oView->lCaptured || oMirel->oWindow()->lCaptured();
}

void SampleMirel::reloadShown() {
    TMirel* v = oMirel->oView;
    loadRange(v);
    v->BuildDates();
    oMirel->Refresh();
}

bool SampleMirel::CheckLive() {
    if (!oLive || liveBusy()) return false;
    TMirel* v = oMirel->oView;
    std::string why;
    const auto result =
        oLive->Check(RangeConditionSql(v->dStart, v->dEnd, v->nStartHour, v->nEndHour), why);
    if (result == LiveWatch::Result::Failed) {
        // Told once, not at every check; the log keeps the reason.
        if (lLiveFailed) return false;
        lLiveFailed = true;
        brovan::ErrorRecord record;
        record.subsystem = "MIREL";
        record.description = "live update check: " + why;
        WriteErrorLog(ErrorLogPath(), record);
        tellFailure("Changes made elsewhere cannot be shown for now",
                    why + ". The calendar keeps trying and shows them once the server answers.");
        return false;
    }
    lLiveFailed = false;
    if (result == LiveWatch::Result::Unchanged) return false;
    reloadShown();
    return true;
}
