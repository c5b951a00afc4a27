// Live updates: the shown range follows what other programs write to citas.
#include <QApplication>

#include "app/appointment_sql.h"
#include "app/error_capture.h"
#include "app/error_handler.h"
#include "app/live_watch.h"
#include "app/sample_mirel.h"
#include "calendar/mirel.h"
#include "calendar/mirel_window.h"
#include "db/error.h"
#include "db/registry.h"
#include "db/server.h"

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

std::shared_ptr<brovan::TBrovanSrv> SampleMirel::ownConnection() {
    // Made as the program's own, on this thread (a new server registers itself and
    // becomes the default: the program's stays the default). A failure is kept
    // from the user here: the first check tells it.
    ErrorCapture capture;
    auto shared = std::move(oServer);
    connectMySql();
    std::shared_ptr<brovan::TBrovanSrv> own = std::move(oServer);
    oServer = std::move(shared);
    if (oServer) brovan::SETSERVERDEFAULT(oServer);
    return own;
}

void SampleMirel::RequestLiveCheck() {
    if (!oLive || liveBusy()) return;
    TMirel* v = oMirel->oView;
    oLive->CheckLater(RangeConditionSql(v->dStart, v->dEnd, v->nStartHour, v->nEndHour),
                      [this](LiveWatch::Result result, const std::string& why) {
                          // Under a drag, the dialog or a menu a change waits: the next
                          // check finds it again.
                          if (!liveBusy()) applyLive(static_cast<int>(result), why);
                      });
}

bool SampleMirel::CheckLive() {
    if (!oLive || liveBusy()) return false;
    TMirel* v = oMirel->oView;
    std::string why;
    const auto result =
        oLive->Check(RangeConditionSql(v->dStart, v->dEnd, v->nStartHour, v->nEndHour), why);
    return applyLive(static_cast<int>(result), why);
}

bool SampleMirel::applyLive(int nResult, const std::string& why) {
    const auto result = static_cast<LiveWatch::Result>(nResult);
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
