#pragma once

#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/appointment_row.h"
#include "app/settings.h"
#include "app/undo_stack.h"
#include "calendar/cal_info.h"
#include "core/program_date.h"
#include "db/value.h"
#include "toolkit/date_picker.h"
#include "toolkit/explorer_bar.h"
#include "toolkit/frame_window.h"
#include "toolkit/panel.h"
#include "toolkit/selector.h"

namespace brovan {
class TBrovanSrv;
}
class TMirel;
class TCalInfo;
class LiveWatch;
class DataWorker;
struct Series;
struct AppointmentForm;
struct SearchResult;
struct WriteResult;
class QTimer;
class QWidget;
class TSearchBox;

// The program: the main window with the explorer panel on the left and the
// calendar on the right; it answers the calendar's callbacks with statements
// on the table citas. A statement that fails is told to the user in a message
// box (and logged); the program goes on, and what the user typed is kept.
// The statements on citas run on the data worker's thread and connection; the
// window keeps painting and answering while one waits.
class SampleMirel {
public:
    explicit SampleMirel(Settings settings);
    ~SampleMirel();
    SampleMirel(const SampleMirel&) = delete;
    SampleMirel& operator=(const SampleMirel&) = delete;

    // Builds everything, shows the frame maximized and runs the message loop
    // until the frame is closed; returns the loop's exit code.
    int New();
    // New before the message loop, in two halves (tests and the headless run).
    void Build();
    void Show();

    void AddDates(std::optional<Date> dFrom, std::optional<Date> dTo, int nFromHour, int nToHour);
    void connectMySql();
    void BuildMirel();
    void BuildDialog(TMirel* oView, Date dFrom, Date dTo, int nTimeFrom, int nTimeTo);
    void BuildExplorer();
    void BuildPanels();
    void BuildPop(int nRow, int nCol, TMirel* oView, Date dFrom, Date dTo, int nTimeFrom,
                  int nTimeTo);
    void ChangeSelex();
    void ChangeDate(TDatePicker* oPicker);
    void DeleteInfo(TMirel* oView, int nIdx);
    // An appointment dragged to another day or time, or resized: one UPDATE of
    // its row. False, with the user told and the range reloaded, when the row
    // could not be written or no longer exists.
    bool MoveInfo(TMirel* oView, const std::shared_ptr<TCalInfo>& oItem, Date dDay, int nStart,
                  int nEnd);
    void SetSize(int nSizeType, std::optional<int> nWidth, std::optional<int> nHeight);
    // Hides the explorer panel (the calendar takes the whole window), or shows it
    // again: F9, or the entry of the calendar's menu.
    void ToggleExplorer();
    // Ctrl+Z: takes back the last change made in this window (added, changed, moved,
    // resized or deleted appointment); Ctrl+Shift+Z makes it again. A row that someone
    // else changed since is told and left alone. False when nothing was done.
    bool Undo();
    bool Redo();
    UndoStack oUndo;
    // The bar "Appointment deleted - Undo" after a delete, for nUndoBarMs.
    QPointer<QWidget> oUndoBar;
    int nUndoBarMs = 6000;
    // The connection the program's loads and writes of citas run on (its thread's own).
    brovan::TBrovanSrv* DataServer() const;
    std::unique_ptr<DataWorker> oData;

    Date dDateStart;
    Date dDateEnd;
    std::shared_ptr<brovan::TBrovanSrv> oServer;
    bool lOnPreNext = false;
    std::unique_ptr<TMirel> oMirel;
    QPointer<TDatePicker> oDtPick;
    QPointer<TExplorerBar> oExBar;
    QPointer<TPanel> oPanelExplorer;
    QPointer<TPanel> oPanelMirel;
    std::unique_ptr<TFrameWindow> oWnd;
    QPointer<TSelex> oSelex;

    // ---- Live updates and iCalendar files (sample_mirel_live.cpp, sample_mirel_ical.cpp)
    // Checks the shown range now and reloads it when another program changed its
    // rows; skipped while the user drags or a dialog or menu is open. A failed
    // check is told once, until one succeeds again. True when it reloaded.
    bool CheckLive();
    // The same check on the checking thread; the window goes on, and the result
    // is applied when it comes (the timer's way).
    void RequestLiveCheck();
    // Writes the shown range, or every appointment, to an .ics file the user picks.
    void ExportIcs(bool lAll);
    // Reads an .ics file the user picks, adds and updates rows, and tells what it did.
    void ImportIcs();
    void BuildIcsPanel();
    // After a failed load: loads the shown range again; true once it succeeds.
    // The calendar keeps the items last read, marked as not current, meanwhile;
    // the failure is told once. Run every nLiveSeconds.
    bool RetryLoad();
    bool lLoadFailed = false;
    std::unique_ptr<QTimer> oRetryTimer;
    std::unique_ptr<LiveWatch> oLive;
    std::unique_ptr<QTimer> oLiveTimer;
    bool lLiveFailed = false;
    // Seconds between checks, set before Show; 0 runs none (tests drive CheckLive).
    int nLiveSeconds = 10;

    // ---- Repeating appointments (sample_mirel_series.cpp)
    // At start: whether the tables of series exist, and the rows of every series up to
    // two years ahead. Without the tables the dialog offers no Repeat. Asked of the data
    // worker: the loads asked for after it wait for it there, the window goes on.
    void ExtendAllSeries();
    bool lSeriesTables = false;
    // Asked, or answered; a check that failed is asked again after the next load.
    bool lSeriesAsked = false;

    // ---- Search and printing (sample_mirel_find.cpp, sample_mirel_print.cpp)
    // Ctrl+F: the search field over the calendar; typing lists the appointments
    // that hold the words, Enter opens the day of the chosen one.
    void OpenSearch();
    void Search(const std::string& cText);
    void ShowFound(const SearchResult& result);
    void OpenFound(int nRow);
    // Ctrl+P: the shown day, week or month to a printer the user picks.
    void PrintShown();
    // The same pages to a PDF file the user picks.
    void ExportPdf();
    // The same pages to cFile, without asking; false, with the user told, on failure.
    bool WritePdf(const QString& cFile, bool lLetter, bool lLandscape);
    void BuildFindPanel();
    QPointer<TSearchBox> oSearch;
    std::vector<AppointmentRow> aFound;  // the rows the search box lists
    int nSearchAsked = 0;                // the latest search sent to the worker

private:
    // The series the row belongs to; failure says why it could not be read.
    std::optional<Series> seriesOfRow(int nIdx, std::optional<std::string>& failure);
    // Saves a new series from the form (in place of the loose row, when given; with
    // cRrule, that rule instead of the form's); true once written (the view reloaded),
    // false after a failure was told.
    bool createSeries(TMirel* oView, const AppointmentForm& form,
                      const std::optional<AppointmentRow>& loose, const std::string& cRrule = {});
    // The whole series takes the form's values while it is as read (series); its rows from
    // today on are written anew. True once written; false after what was met was told:
    // series then holds it as it is now (changed by someone else), or nothing (deleted).
    bool saveWholeSeries(TMirel* oView, std::optional<Series>& series, const AppointmentForm& form);
    // A row deleted by the user that is an occurrence of a series: asks whether the
    // occurrence alone or the whole series goes; true when handled so.
    bool deleteInSeries(TMirel* oView, int nIdx);
    // A row of a series that was changed alone (moved, resized, modified) leaves it.
    void detachChanged(TMirel* oView, int nIdx);
    // Marks the shown items that are occurrences of a series (their repeat mark), once the
    // data worker answers.
    void markSeries();
    std::set<int> seriesRows_;   // the shown rows that are occurrences of a series
    std::uint64_t marksOf_ = 0;  // the load seriesRows_ holds the marks of
    bool marksKnown() const { return marksOf_ == nLoad_; }
    std::string origin_;  // icsOrigin, once read

    bool liveBusy() const;
    // Another connection as the program's own, for a thread of its own (checks, data).
    std::shared_ptr<brovan::TBrovanSrv> ownConnection();
    bool applyLive(int nResult, const std::string& why);  // a LiveWatch::Result
    void reloadShown();
    // Names this server's table in the UIDs of exported events.
    std::string icsOrigin();
    void loadRange(TMirel* oView);  // AddDates with the view's dates and hours
    // Runs one write on the data worker. Its result decides, not the reports: a write that
    // took effect is done although a later statement of it (reading the row back) failed,
    // which the log keeps. why: the reports, for a write that is not done.
    WriteResult runWrite(const std::function<WriteResult(brovan::TBrovanSrv&)>& write,
                         std::string& why);
    // Runs a job on the data worker and waits for it, the window going on meanwhile.
    std::optional<std::string> runData(const std::function<bool(brovan::TBrovanSrv&)>& job);
    std::atomic<std::uint64_t> nLoad_{0};  // counts the loads asked for
    // Keeps a change for Undo.
    void remember(AppointmentChange change);
    void showUndoBar();
    bool undoOrRedo(bool lRedo);
    void tellFailure(const std::string& what, const std::string& why);
    // The row as the item was read, or read now when the item has none.
    std::optional<AppointmentRow> rowOf(const TCalInfoRef& oItem);
    // The row with key nIdx as the table holds it now; nothing when it is gone
    // or could not be read (then failure says why).
    std::optional<AppointmentRow> readRow(int nIdx, std::optional<std::string>& failure);
    enum class Checked { Done, Gone, Changed, Failed, Unknown };
    // One UPDATE of values that takes effect only while the row is still as
    // base; on Changed, theirs holds the row as it is now, on Done as written
    // (when it could be read back). Done is kept for Undo
    // as what ("move", "change", ...).
    Checked updateChecked(const AppointmentRow& base, const brovan::ValueMap& values,
                          std::optional<AppointmentRow>& theirs,
                          std::optional<std::string>& failure, const std::string& what);
    enum class Resolve { KeepMine, TakeTheirs, Cancel };
    // Tells what another person changed and asks what to do.
    Resolve askConflict(const AppointmentRow& base, const AppointmentRow& theirs);
    // Reloads the view's range and lays it out again; false when the load
    // failed (told unless lQuiet), the items then kept as last read.
    bool reload(TMirel* oView, bool lQuiet = false);
    // A write that failed, told in one message with what the reload after it found.
    void tellWriteFailure(TMirel* oView, const std::string& what, const std::string& why);
    // A write whose connection was lost before the server confirmed it: it may have taken
    // effect. Told as that ("The appointment may have been saved"), with the view reloaded
    // to show what the table holds.
    void tellMaybeWritten(TMirel* oView, const std::string& what, const std::string& why);
    bool lQuietLoad_ = false;
    std::vector<AppointmentRow> lastRead_;  // what the last load that succeeded read
    // After an UPDATE by key that found no row: the row was deleted meanwhile.
    void tellGone(TMirel* oView);

    Settings settings_;
};
