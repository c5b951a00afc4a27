#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "app/settings.h"
#include "core/date.h"
#include "toolkit/date_picker.h"
#include "toolkit/explorer_bar.h"
#include "toolkit/frame_window.h"
#include "toolkit/panel.h"
#include "toolkit/selector.h"

class TBrovanSrv;
class TMirel;

// The program: the main window with the explorer panel on the left and the
// calendar on the right; it answers the calendar's callbacks with statements
// on the table citas.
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
    void SetSize(int nSizeType, std::optional<int> nWidth, std::optional<int> nHeight);

    Date dDateStart;
    Date dDateEnd;
    std::shared_ptr<TBrovanSrv> oServer;
    bool lOnPreNext = false;
    std::unique_ptr<TMirel> oMirel;
    QPointer<TDatePicker> oDtPick;
    QPointer<TExplorerBar> oExBar;
    QPointer<TPanel> oPanelExplorer;
    QPointer<TPanel> oPanelMirel;
    std::unique_ptr<TFrameWindow> oWnd;
    QPointer<TSelex> oSelex;

private:
    void loadRange(TMirel* oView);  // AddDates with the view's dates and hours

    Settings settings_;
};
