/*
 * Builds the main window and answers the calendar views' callbacks with loads and writes of
 * appointment rows. Build opens the server connection, the data worker and the live watch, then
 * the frame, panels, shortcuts, explorer and calendar; Show maximizes the frame and starts the
 * live and retry timers. AddDates loads a range on the data worker: each call takes a new number
 * from nLoad_, only the latest one replaces the items, and a failed one keeps the last rows read.
 * Writes go through runWrite, whose WriteResult kind decides whether the change is kept for Undo,
 * told as failed, told as maybe written, or followed by a reload.
 */
#include "app/sample_mirel.h"

#include "app/appointment_row.h"
#include "app/appointment_sql.h"
#include "app/data_worker.h"
#include "app/error_capture.h"
#include "app/live_watch.h"
#include "app/resources.h"
#include "calendar/cal_info.h"
#include "calendar/mirel.h"
#include "calendar/views/day_view.h"
#include "calendar/views/month_view.h"
#include "calendar/views/week_view.h"
#include "db/literals.h"
#include "db/query.h"
#include "db/server.h"
#include "toolkit/brush.h"
#include "toolkit/message_box.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

using namespace brovan;

namespace {
constexpr int kExplorerRight = 280;
// One pixel right of the explorer panel's right edge.
constexpr int kMirelLeft = 281;
constexpr int kMinWidth = 640;
constexpr int kMinHeight = 480;
constexpr unsigned long kClientMultiResults = 131072;
const char* const kUser = "test_brovan";
const char* const kDatabase = "brovan_man";
const char* const kTitleBitmap = "bitmaps/32x32/people.bmp";
const char* const kLinkBitmap = "bitmaps/16x16/additem.bmp";
// Shown on the calendar while the items are kept from an earlier load.
const char* const kNotCurrent = "Not current: the database server does not answer";
const char* const kKeptNote =
    "The calendar shows the appointments as last read, marked as not current, and reloads "
    "them once the server answers";
}  // namespace

SampleMirel::SampleMirel(Settings settings) : settings_(std::move(settings)) {}

// Members are reset by hand so the order is fixed, rather than the reverse of declaration.
SampleMirel::~SampleMirel() {
    // What was asked for is written before the connection ends.
    oData.reset();
    // The timers stop before the control they reload goes away.
    oLiveTimer.reset();
    oRetryTimer.reset();
    // The control goes before the windows that hold it.
    oMirel.reset();
    oWnd.reset();
}

int SampleMirel::New() {
    // Build must come first: Show uses oWnd and the panels it creates.
    Build();
    Show();
    return oWnd->Run();
}

void SampleMirel::Build() {
    // The frame has no menu bar of its own, so none is built for it.
    dDateStart = Date::today();
    dDateEnd = Date::today();
    lOnPreNext = false;
    // oServer must exist before the worker and the live watch, which each take their own
    // connection from ownConnection.
    connectMySql();
    oData = std::make_unique<DataWorker>(ownConnection());
    ExtendAllSeries();
    oLive = std::make_unique<LiveWatch>(oServer, ownConnection());
    oWnd = std::make_unique<TFrameWindow>();
    // Small enough for any screen, large enough for the panel and a readable calendar.
    oWnd->setMinimumSize(kMinWidth, kMinHeight);
    BuildPanels();
    // The shortcuts are children of the frame, so they live exactly as long as it does.
    auto* toggle = new QShortcut(QKeySequence(Qt::Key_F9), oWnd.get());
    QObject::connect(toggle, &QShortcut::activated, [this] { ToggleExplorer(); });
    auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), oWnd.get());
    QObject::connect(undo, &QShortcut::activated, [this] { Undo(); });
    auto* redo = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), oWnd.get());
    QObject::connect(redo, &QShortcut::activated, [this] { Redo(); });
    BuildExplorer();
    BuildMirel();
}

void SampleMirel::Show() {
    // Every resize of the frame lays the two panels out again.
    oWnd->bResized = [this](int nSizeType, std::optional<int> w, std::optional<int> h) {
        SetSize(nSizeType, w, h);
    };
    oWnd->Activate(TFrameWindow::Show::Maximized);
    // Both timers use the same period: with 10 seconds, each fires every 10000 ms. With 0, neither
    // is created.
    if (nLiveSeconds > 0) {
        oLiveTimer = std::make_unique<QTimer>();
        QObject::connect(oLiveTimer.get(), &QTimer::timeout, [this] { RequestLiveCheck(); });
        oLiveTimer->start(nLiveSeconds * 1000);
        oRetryTimer = std::make_unique<QTimer>();
        QObject::connect(oRetryTimer.get(), &QTimer::timeout, [this] { RetryLoad(); });
        oRetryTimer->start(nLiveSeconds * 1000);
    }
}

void SampleMirel::connectMySql() {
    // The limits hold for this connection only, from its first connect on.
    TBrovanSrv::NewOptions o;
    o.cHost = settings_.cHost;
    o.cUser = kUser;
    o.cPassword = settings_.cPassword;
    o.nPort = static_cast<int>(settings_.nPort);
    o.nFlags = kClientMultiResults;
    o.cDBName = kDatabase;
    o.nConnectTimeout = static_cast<int>(settings_.nConnectTimeout);
    o.nReadTimeout = static_cast<int>(settings_.nReadTimeout);
    o.nWriteTimeout = static_cast<int>(settings_.nWriteTimeout);
    oServer = TBrovanSrv::New(o);
}

void SampleMirel::AddDates(std::optional<Date> dFrom, std::optional<Date> dTo, int nFromHour,
                           int nToHour) {
    // A missing date becomes a default Date.
    const Date from = dFrom.value_or(Date());
    const Date to = dTo.value_or(Date());
    // range identifies the shown span to the live watch; select is the statement that reads it.
    const std::string range = RangeConditionSql(from, to, nFromHour, nToHour);
    const std::string select = SelectRangeSql(from, to, nFromHour, nToHour);
    // Each load takes a new number; a later call raises nLoad_ and so marks this one as stale.
    const std::uint64_t load = ++nLoad_;
    std::vector<AppointmentRow> read;
    bool skipped = false;
    LiveWatch* live = oLive.get();
    // The job runs on the data worker's thread, so the check against nLoad_ there catches loads
    // that were queued behind a newer one.
    const std::string failure = runData([&](TBrovanSrv& srv) {
                                    // Asked for again meanwhile: that load's range is shown.
                                    if (load != nLoad_) {
                                        skipped = true;
                                        return true;
                                    }
                                    // The live watch notes the range on the same connection before
                                    // the rows are read.
                                    if (live) live->BeforeLoad(srv, range);
                                    return LoadAppointments(srv, select, read);
                                }).value_or("");
    // The user went on while this load waited: the later load, of the range shown
    // now, sets the items.
    if (skipped || load != nLoad_) return;
    if (!failure.empty()) {
        if (oLive) oLive->LoadFailed(range);
        // Half a range would pass for the whole of it: the items stay as last
        // read (a view switch has emptied the store), marked as not current,
        // until a load succeeds (RetryLoad).
        read = lastRead_;
        oMirel->cNotice = kNotCurrent;
        // The failure is told only when neither a load nor a live check has already reported one;
        // the message is not told again until a load succeeds.
        const bool told = lLoadFailed || lLiveFailed;
        lLoadFailed = true;
        lLiveFailed = true;  // the live check says nothing more about it
        if (!told && !lQuietLoad_)
            tellFailure("The appointments could not be loaded", failure + ". " + kKeptNote);
    } else {
        // Only a successful load replaces the copy that later failures fall back to.
        lastRead_ = read;
        if (lLoadFailed) {
            lLoadFailed = false;
            oMirel->cNotice.clear();
        }
    }
    // The selection is kept by its row: a reload makes new items.
    const int selectedRow = oMirel->oCalInfoSelected ? oMirel->oCalInfoSelected->nIdx : 0;
    oMirel->UnSelectCalInfo();
    oMirel->Reset();
    for (AppointmentRow& row : read) {
        // Null start or end becomes 0. The day is given as both the first and the last date.
        const TCalInfoRef item = oMirel->LoadDates(
            static_cast<int>(row.start.value_or(0)), static_cast<int>(row.endi.value_or(0)),
            row.day, row.day, row.text.value_or(""), row.subject.value_or(""), row.idx);
        // Kept to check, at the next write, that nobody changed the row meanwhile.
        item->Cargo = std::move(row);
        if (selectedRow != 0 && item->nIdx == selectedRow) {
            oMirel->oCalInfo = item;
            oMirel->SelectCalInfo();
        }
    }
    // Runs after every item exists, since the marks go on the shown items.
    markSeries();
    oMirel->Refresh();
}

bool SampleMirel::RetryLoad() {
    // Nothing to retry unless the last load failed, and no retry while a live check is running.
    if (!lLoadFailed || liveBusy()) return false;
    // Quiet, so a retry that fails again shows no second message.
    lQuietLoad_ = true;
    reloadShown();
    lQuietLoad_ = false;
    return !lLoadFailed;
}

void SampleMirel::DeleteInfo(TMirel* oView, int nIdx) {
    // A series occurrence is handled, and answered, by the series code.
    if (deleteInSeries(oView ? oView : oMirel->oView, nIdx)) return;
    // The row as the selected item was read: the delete that goes through is then the only
    // statement.
    std::optional<AppointmentRow> asRead;
    // Only the selected item's row as read is passed; any other nIdx is deleted with no row to
    // compare against.
    if (const TCalInfoRef& item = oMirel->oCalInfoSelected; item && item->nIdx == nIdx) {
        if (const auto* row = std::any_cast<AppointmentRow>(&item->Cargo)) asRead = *row;
    }
    std::string why;
    const WriteResult result =
        runWrite([&](TBrovanSrv& srv) { return DeleteAppointment(srv, nIdx, asRead); }, why);
    TMirel* view = oView ? oView : oMirel->oView;
    if (result.kind == WriteResult::Done) {
        // A Done without the row read back is not kept for Undo.
        if (result.row) {
            // Undo gets the row as it was and no row after, so it adds the row again.
            remember({result.row, std::nullopt, "delete"});
            showUndoBar();
        }
        return;
    }
    // Nothing is told here for a row that is gone or changed.
    if (result.kind == WriteResult::Gone || result.kind == WriteResult::Changed) return;
    if (result.kind == WriteResult::Unknown) {
        tellMaybeWritten(view, "The appointment may have been deleted", why);
        return;
    }
    // The row is still there, and the item stays: the view shows the table.
    tellWriteFailure(view, "The appointment could not be deleted", why);
}

bool SampleMirel::MoveInfo(TMirel* oView, const TCalInfoRef& oItem, Date dDay, int nStart,
                           int nEnd) {
    // These are the columns written for a drop or a resize.
    const ValueMap values{{"dstart", dDay}, {"start", nStart}, {"endi", nEnd}};
    std::optional<std::string> failure;
    std::optional<AppointmentRow> base = rowOf(oItem);
    // Same day and same start means only the end moved. For example, 9:00 to 10:00 dragged to end
    // at 10:30 is kept for Undo as "resize".
    const bool resized = base && base->day == dDay && base->start == nStart;
    // Loops only after a conflict answered Keep mine, retrying against the row as it is now.
    for (;;) {
        std::optional<AppointmentRow> theirs;
        // Without a base row (rowOf failed) nothing is written, and failure stays empty.
        const Checked result =
            base ? updateChecked(*base, values, theirs, failure, resized ? "resize" : "move")
                 : Checked::Failed;
        if (result == Checked::Done) {
            // The item stays where it was dropped; its row is what the next write checks.
            base->day = dDay;
            base->start = nStart;
            base->endi = nEnd;
            // Cargo takes the row as read back when there is one; otherwise it takes base with the
            // new values.
            oItem->Cargo = theirs ? *theirs : *base;
            detachChanged(oView, oItem->nIdx);  // moved alone: it leaves its series
            return true;
        }
        if (result == Checked::Gone) {
            tellGone(oView);
            return false;
        }
        if (result == Checked::Unknown) {
            tellMaybeWritten(oView, "The appointment may have been moved", *failure);
            return false;
        }
        if (result == Checked::Changed && askConflict(*base, *theirs) == Resolve::KeepMine) {
            base = theirs;
            continue;
        }
        // Reached on Failed, and on Changed answered with Take theirs or Cancel.
        break;
    }
    // The item goes back; the reload shows whether the statement took effect.
    if (failure)
        tellWriteFailure(oView, "The appointment could not be moved", *failure);
    else
        reload(oView);
    return false;
}

std::optional<AppointmentRow> SampleMirel::rowOf(const TCalInfoRef& oItem) {
    // The row kept when the item was loaded, if there is one.
    if (const auto* row = std::any_cast<AppointmentRow>(&oItem->Cargo)) return *row;
    std::optional<std::string> failure;
    auto row = readRow(oItem->nIdx, failure);
    // The read failure is told here; a row that is simply gone returns nothing without a message.
    if (failure) tellFailure("The appointment could not be read", *failure);
    return row;
}

std::optional<AppointmentRow> SampleMirel::readRow(int nIdx, std::optional<std::string>& failure) {
    std::optional<AppointmentRow> row;
    failure = runData([&](TBrovanSrv& srv) { return ReadAppointmentRow(srv, nIdx, row); });
    // A failed read returns nothing, even if the job had filled row.
    return failure ? std::nullopt : row;
}

SampleMirel::Checked SampleMirel::updateChecked(const AppointmentRow& base, const ValueMap& values,
                                                std::optional<AppointmentRow>& theirs,
                                                std::optional<std::string>& failure,
                                                const std::string& what) {
    std::string why;
    const WriteResult result =
        runWrite([&](TBrovanSrv& srv) { return UpdateAppointment(srv, base, values); }, why);
    // Cleared, so a message left over from an earlier round of MoveInfo's loop does not stay.
    failure.reset();
    switch (result.kind) {
        case WriteResult::Done:
            // Undo gets the row before and the row as written.
            remember({base, result.row, what});
            theirs = result.row;  // as written
            return Checked::Done;
        case WriteResult::Gone:
            return Checked::Gone;
        case WriteResult::Changed:
            // theirs holds the current row, which askConflict compares with base.
            theirs = result.row;
            return Checked::Changed;
        case WriteResult::Unknown:
            failure = why;
            return Checked::Unknown;
        // Falls through to the code after the switch, which sets the failure.
        case WriteResult::Failed:
            break;
    }
    failure = why;
    return Checked::Failed;
}

SampleMirel::Resolve SampleMirel::askConflict(const AppointmentRow& base,
                                              const AppointmentRow& theirs) {
    const std::string changes = DescribeChanges(base, theirs);
    const QString text = QString::fromStdString(
        "Someone else changed this appointment while you were working on it:\n\n" +
        (changes.empty() ? std::string("(the same values written again)") : changes) +
        "\n\nKeep mine: your change is written over theirs.\nTake theirs: your change is "
        "dropped and the calendar shows theirs.\nCancel: nothing is written.");
    // Any other answer, including closing the box, is Cancel.
    switch (MsgChoice(text, {"Keep mine", "Take theirs", "Cancel"}, oWnd.get())) {
        case 0:
            return Resolve::KeepMine;
        case 1:
            return Resolve::TakeTheirs;
        default:
            return Resolve::Cancel;
    }
}

bool SampleMirel::reload(TMirel* oView, bool lQuiet) {
    // The quiet flag holds for this one load only and is cleared again after it.
    lQuietLoad_ = lQuiet;
    loadRange(oView);
    lQuietLoad_ = false;
    // The items are replaced before the view lays out its dates again.
    oView->BuildDates();
    oMirel->Refresh();
    return !lLoadFailed;
}

void SampleMirel::tellWriteFailure(TMirel* oView, const std::string& what, const std::string& why) {
    // One message: the reload that shows whether the write took effect may fail too.
    const bool current = reload(oView, true);
    tellFailure(what, current ? why : why + ". " + kKeptNote);
}

void SampleMirel::tellMaybeWritten(TMirel* oView, const std::string& what, const std::string& why) {
    // Said as it is: a "failed" would have the user make it again, twice over.
    const bool current = reload(oView, true);
    std::string text = what +
                       ": the connection to the database server was lost before the "
                       "server confirmed it (" +
                       why + "). ";
    text += current ? "The calendar now shows the appointments as they are: look there before "
                      "making the change again."
                    : std::string("Whether it was cannot be read now. ") + kKeptNote + ".";
    MsgInfo(QString::fromStdString(text), oWnd.get());
}

void SampleMirel::tellGone(TMirel* oView) {
    // Not quiet: a failed reload tells its own failure before this message.
    reload(oView);
    MsgInfo(
        "The appointment no longer exists: it was deleted meanwhile. The calendar now shows "
        "the appointments as they are.",
        oWnd.get());
}

WriteResult SampleMirel::runWrite(const std::function<WriteResult(TBrovanSrv&)>& write,
                                  std::string& why) {
    WriteResult result;
    // why stays empty when the write is Done, even if a later statement of it failed.
    why.clear();
    if (!oData) {
        why = "no connection to the database server";
        return result;
    }
    const DataWorker::Outcome outcome = oData->Run([&](TBrovanSrv& srv) {
        result = write(srv);
        // The job counts as failed only for Failed and Unknown, so the worker keeps its reports
        // only for those.
        return result.kind != WriteResult::Failed && result.kind != WriteResult::Unknown;
    });
    if (result.kind != WriteResult::Done) why = outcome.failure().value_or("");
    return result;
}

std::optional<std::string> SampleMirel::runData(const std::function<bool(TBrovanSrv&)>& job) {
    // A nullopt result means the job succeeded.
    if (!oData) return "no connection to the database server";
    return oData->Run(job).failure();
}

TBrovanSrv* SampleMirel::DataServer() const {
    // Null while no data worker exists.
    return oData ? oData->Server() : nullptr;
}

void SampleMirel::tellFailure(const std::string& what, const std::string& why) {
    MsgInfo(QString::fromStdString(what + ": " + why), oWnd.get());
}

void SampleMirel::loadRange(TMirel* v) {
    // Uses the view's own dates and hours, so each view reloads the span it shows.
    AddDates(v->dStart, v->dEnd, v->nStartHour, v->nEndHour);
}

void SampleMirel::BuildPanels() {
    const int h = oWnd->nHeight();
    oPanelExplorer = new TPanel(oWnd.get(), 0, 0, h, kExplorerRight);
    oPanelMirel = new TPanel(oWnd.get(), 0, kMirelLeft, h, oWnd->nWidth());
    // The panel keeps the shared brush alive; ours goes at the end of the scope.
    auto white = TBrush::New(RGB(255, 255, 255));
    oPanelMirel->SetBrush(white);
}

void SampleMirel::SetSize(int, std::optional<int> nWidth, std::optional<int> nHeight) {
    // A call without a width is ignored.
    if (!nWidth) return;
    oPanelExplorer->Move({}, {}, {}, nHeight);
    // With the explorer hidden, the calendar takes the whole width from the left edge.
    if (oPanelExplorer->isHidden())
        oPanelMirel->Move({}, 0, *nWidth, nHeight);
    else
        oPanelMirel->Move({}, kMirelLeft, *nWidth - oPanelExplorer->nRight(), nHeight);
}

void SampleMirel::ToggleExplorer() {
    oPanelExplorer->setHidden(!oPanelExplorer->isHidden());
    // Lays out again at the frame's current size, so the calendar grows or shrinks at once.
    SetSize(0, oWnd->nWidth(), oWnd->nHeight());
}

void SampleMirel::BuildMirel() {
    // Before the control: the month view reckons its first date while it is built.
    MIREL_SETFIRSTDATE(2);
    oMirel = std::make_unique<TMirel>(oPanelMirel.data());

    // Setting the picker from here must not fire its own change callback
    // (TDatePicker::SetDate never does), or we would switch views again.
    auto selectAndPick = [this](TMirel* v, TMirel*) {
        loadRange(v);
        if (oDtPick) oDtPick->SetDate(v->dDateSelected);
    };
    // Next and previous set the picker first, then load the range now shown.
    auto pickAndLoad = [this](TMirel* v, Date d) {
        if (oDtPick) oDtPick->SetDate(d);
        loadRange(v);
    };
    auto deleteInfo = [this](TMirel* v, int nIdx) { DeleteInfo(v, nIdx); };
    auto buildPop = [this](int nRow, int nCol, TMirel* v, Date dFrom, Date dTo, int nFrom,
                           int nTo) { BuildPop(nRow, nCol, v, dFrom, dTo, nFrom, nTo); };

    // Double click and Enter open the dialog; the Delete key asks as the menu does.
    auto open = [this](int, int, TMirel* v, Date dFrom, Date dTo, int nFrom, int nTo) {
        BuildDialog(v, dFrom, dTo, nFrom, nTo);
    };
    auto confirmDelete = [this](TMirel*, const TCalInfoRef&) {
        return MsgYesNo("Are you sure?", oWnd.get());
    };
    auto moveInfo = [this](TMirel* v, const TCalInfoRef& item, Date d, int nFrom, int nTo) {
        return MoveInfo(v, item, d, nFrom, nTo);
    };
    // A view switched by a key or a link: the selector shows the view's slot length.
    auto selectPickAndSlot = [this, selectAndPick](TMirel* v, TMirel* old) {
        selectAndPick(v, old);
        if (oSelex) ChangeSelex();
    };

    // The month view gets its callbacks before SetMonthView shows it.
    TMirel* month = oMirel->oMonthView;
    month->bOnOpen = open;
    month->bConfirmDelete = confirmDelete;
    month->bOnMove = moveInfo;  // a box dropped on another day
    month->bOnDelete = deleteInfo;
    month->bRSelected = buildPop;
    month->bSelectView = selectAndPick;
    // Selecting a day or a week in the month moves the picker only; no load happens.
    month->bSelected = [this](int, int, TMirel*, Date d, Date, int, int) {
        if (oDtPick) oDtPick->SetDate(d);
    };
    month->bSelectedWeek = [this](TMirel*, int, Date d) {
        if (oDtPick) oDtPick->SetDate(d);
    };
    month->bOnNext = pickAndLoad;
    month->bOnPrev = pickAndLoad;
    oMirel->SetMonthView();

    TMirel* day = oMirel->oDayView;
    day->bOnOpen = open;
    day->bConfirmDelete = confirmDelete;
    day->bOnMove = moveInfo;
    day->bSelectView = selectPickAndSlot;
    day->bOnNext = pickAndLoad;
    day->bOnPrev = pickAndLoad;
    day->bOnDelete = deleteInfo;
    day->bRSelected = buildPop;
    day->nStartHour = 2;
    day->nEndHour = 19;
    // The day and week views both start at 30 minutes, which the selector's first option below
    // matches.
    day->SetInterval(30);

    TMirel* week = oMirel->oWeekView;
    // The picker shows the week's selected day, which the week shown holds
    // (not the Sunday before it, which lies in the week before).
    week->bOnOpen = open;
    week->bConfirmDelete = confirmDelete;
    week->bOnMove = moveInfo;
    week->bSelectView = selectPickAndSlot;
    week->bSelected = [this](int, int, TMirel*, Date d, Date, int, int) {
        if (oDtPick) oDtPick->SetDate(d);
    };
    week->bOnNext = pickAndLoad;
    week->bOnPrev = pickAndLoad;
    week->bRSelected = buildPop;
    week->bOnDelete = deleteInfo;
    week->nStartHour = 0;
    week->nEndHour = 25;
    week->SetInterval(30);
}

void SampleMirel::BuildExplorer() {
    oExBar = new TExplorerBar(oPanelExplorer, 0, 0, 250, 300);

    TTaskPanel* jump = oExBar->AddPanel("Jump To Date", ResourcePath(kTitleBitmap), 200);
    oDtPick = new TDatePicker(jump, 40, 15, 220, 157, dDateStart);
    // Keeps dDateStart the same as the picker.
    oDtPick->bAssign = [this](Date d) { dDateStart = d; };
    oDtPick->setFirstDayOfWeek(Qt::Monday);  // as the calendar's weeks
    // A change made by the user moves the calendar to that date.
    oDtPick->bChange = [this](TDatePicker* p) { ChangeDate(p); };

    TTaskPanel* view = oExBar->AddPanel("View", ResourcePath(kTitleBitmap), 130);
    const QString link = ResourcePath(kLinkBitmap);
    // The day and week links update the selector to the new view's interval; the month link does
    // not.
    view->AddLink("Daily", link, [this] {
        oMirel->SetDayView();
        ChangeSelex();
    });
    view->AddLink("Weekly", link, [this] {
        oMirel->SetWeekView();
        ChangeSelex();
    });
    view->AddLink("Monthly", link, [this] { oMirel->SetMonthView(); });

    // Options count from 1, as ChangeSelex counts them, so 5 selects "30", the views' starting
    // interval.
    oSelex = new TSelex(view, 100, 10, 220, 45, {"5", "10", "15", "20", "30", "60"}, 5);
    oSelex->aGradient = {{0.5, RGB(219, 230, 244), RGB(157, 196, 255)},
                         {0.5, RGB(151, 192, 255), RGB(231, 242, 255)}};
    oSelex->nClrBoxIn = RGB(237, 242, 248);
    oSelex->nClrBoxOut = RGB(141, 178, 227);
    oSelex->nClrText = 0;
    oSelex->nClrTextSelected = 32768;
    oSelex->bChange = [this](int nOption, int) {
        // The selector can fire before the calendar is built.
        if (!oMirel) return;
        // The time at the top of the grid stays there; the rows change height in time.
        TMirel* v = oMirel->oView;
        // With nVirtualTop 600, an interval of 30 and row height 20, 900 minutes are at the top;
        // at 15 the new top is 900*20/15 = 1200.
        const double minutesAtTop = double(v->nVirtualTop) * v->nInterval / v->nRowHeight;
        v->SetInterval(oSelex->OptionText(nOption).toInt());
        const int top = int(minutesAtTop * v->nRowHeight / v->nInterval + 0.5);
        // The top is kept between 0 and the last position that still fills the view, and set to 0
        // when there is no scroll bar.
        v->VScrollSetPos(
            v->lSBVisible ? std::clamp(top, 0, std::max(0, v->nVirtualHeight - v->nHeight())) : 0);
        oMirel->Refresh();
    };

    BuildIcsPanel();
    BuildFindPanel();
    // The bar fills the explorer panel.
    oPanelExplorer->SetClient(oExBar);
    oExBar->bMouseWheel = [](int, int, int, int) { MsgInfo("ok"); };
}

void SampleMirel::ChangeDate(TDatePicker* oPicker) {
    TMirel* v = oMirel->oView;
    // The same kind of view is shown again, so it builds itself around the new date.
    v->SetDate(oPicker->GetDate());
    if (v->IsKindOf("TMONTHVIEW")) {
        oMirel->SetMonthView();
    } else if (v->IsKindOf("TWEEKVIEW")) {
        oMirel->SetWeekView();
    } else {
        oMirel->SetDayView();
    }
}

void SampleMirel::ChangeSelex() {
    const QString minutes = QString::number(oMirel->oView->nInterval);
    const auto& options = oSelex->aOptions();
    // Options count from 1. If the interval matches no option, the selection stays as it was.
    for (int n = 1; n <= static_cast<int>(options.size()); ++n) {
        if (options[n - 1] != minutes) continue;
        // The selector is redrawn only when the option actually changes.
        if (n != oSelex->nOption()) {
            oSelex->SetOption(n);
            oSelex->update();
        }
        return;
    }
}
