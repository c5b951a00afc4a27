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

// The program: the main window with the explorer panel on the left and the
// calendar on the right.
class SampleMirel {
public:
    explicit SampleMirel(Settings settings);
    ~SampleMirel();
    SampleMirel(const SampleMirel&) = delete;
    SampleMirel& operator=(const SampleMirel&) = delete;

    // Builds everything, shows the frame maximized and runs the message loop
    // until the frame is closed; returns the loop's exit code.
    int New();
    // The two halves of New before the loop, for tests and the headless run.
    void Build();
    void Show();

    void BuildExplorer();
    void BuildPanels();
    void SetSize(int nSizeType, std::optional<int> nWidth, std::optional<int> nHeight);

    Date dDateStart;
    Date dDateEnd;
    bool lOnPreNext = false;
    QPointer<TDatePicker> oDtPick;
    QPointer<TExplorerBar> oExBar;
    QPointer<TPanel> oPanelExplorer;
    QPointer<TPanel> oPanelMirel;
    std::unique_ptr<TFrameWindow> oWnd;
    QPointer<TSelex> oSelex;

private:
    Settings settings_;
};
