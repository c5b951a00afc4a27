#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/appointment_row.h"
#include "app/settings.h"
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
class QTimer;
class TSearchBox;

// The program: the main window with the explorer panel on the left and the
// calendar on the right; it answers the calendar's callbacks with statements
// on the table citas. A statement that fails is told to the user in a message
// box (and logged); the program goes on, and what the user typed is kept.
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

    // ---- Search and printing (sample_mirel_find.cpp, sample_mirel_print.cpp)
    // Ctrl+F: the search field over the calendar; typing lists the appointments
    // that hold the words, Enter opens the day of the chosen one.
    void OpenSearch();
    void Search(const std::string& cText);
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

private:
    bool liveBusy() const;
    std::shared_ptr<brovan::TBrovanSrv> liveConnection();  // the checks' own connection
    bool applyLive(int nResult, const std::string& why);   // a LiveWatch::Result
    void reloadShown();
    // Names this server's table in the UIDs of exported events.
    std::string icsOrigin();
    void loadRange(TMirel* oView);  // AddDates with the view's dates and hours
    // Runs one write with the library's reports caught; the reason it failed,
    // or nothing when it took effect.
    std::optional<std::string> runWrite(const std::function<bool()>& write);
    // Shows the dialog with the working values, which it updates; true for "OK".
    bool appointmentDialog(TMirel* oView, Date dFrom, int nTimeFrom, int nTimeTo,
                           std::string& subject, std::optional<std::string>& text);
    void tellFailure(const std::string& what, const std::string& why);
    // The row as the item was read, or read now when the item has none.
    std::optional<AppointmentRow> rowOf(const TCalInfoRef& oItem);
    // The row with key nIdx as the table holds it now; nothing when it is gone
    // or could not be read (then failure says why).
    std::optional<AppointmentRow> readRow(int nIdx, std::optional<std::string>& failure);
    enum class Checked { Done, Gone, Changed, Failed };
    // One UPDATE of values that takes effect only while the row is still as
    // base; on Changed, theirs holds the row as it is now.
    Checked updateChecked(const AppointmentRow& base, const brovan::ValueMap& values,
                          std::optional<AppointmentRow>& theirs,
                          std::optional<std::string>& failure);
    enum class Resolve { KeepMine, TakeTheirs, Cancel };
    // Tells what another person changed and asks what to do.
    Resolve askConflict(const AppointmentRow& base, const AppointmentRow& theirs);
    // Reloads the view's range and lays it out again; false when the load
    // failed (told unless lQuiet), the items then kept as last read.
    bool reload(TMirel* oView, bool lQuiet = false);
    // A write that failed, told in one message with what the reload after it found.
    void tellWriteFailure(TMirel* oView, const std::string& what, const std::string& why);
    bool lQuietLoad_ = false;
    std::vector<AppointmentRow> lastRead_;  // what the last load that succeeded read
    // After an UPDATE by key that found no row: the row was deleted meanwhile.
    void tellGone(TMirel* oView);

    Settings settings_;
};
