#include "app/sample_mirel.h"

#include "app/resources.h"
#include "toolkit/brush.h"
#include "toolkit/message_box.h"

namespace {
constexpr int kExplorerRight = 280;
constexpr int kMirelLeft = 281;
const char* const kTitleBitmap = "bitmaps/32x32/people.bmp";
const char* const kLinkBitmap = "bitmaps/16x16/additem.bmp";
}  // namespace

SampleMirel::SampleMirel(Settings settings) : settings_(std::move(settings)) {}

SampleMirel::~SampleMirel() = default;

int SampleMirel::New() {
    Build();
    Show();
    return oWnd->Run();
}

void SampleMirel::Build() {
    // The frame has no menu bar of its own, so none is built for it.
    dDateStart = Date::today();
    dDateEnd = Date::today();
    lOnPreNext = false;
    oWnd = std::make_unique<TFrameWindow>();
    BuildPanels();
    BuildExplorer();
}

void SampleMirel::Show() {
    oWnd->bResized = [this](int nSizeType, std::optional<int> w, std::optional<int> h) {
        SetSize(nSizeType, w, h);
    };
    oWnd->Activate(TFrameWindow::Show::Maximized);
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
    if (!nWidth) return;
    oPanelExplorer->Move({}, {}, {}, nHeight);
    oPanelMirel->Move({}, {}, *nWidth - oPanelExplorer->nRight(), nHeight);
}

void SampleMirel::BuildExplorer() {
    oExBar = new TExplorerBar(oPanelExplorer, 0, 0, 250, 300);

    TTaskPanel* jump = oExBar->AddPanel("Jump To Date", ResourcePath(kTitleBitmap), 200);
    oDtPick = new TDatePicker(jump, 40, 15, 220, 157, dDateStart);
    oDtPick->bAssign = [this](Date d) { dDateStart = d; };

    TTaskPanel* view = oExBar->AddPanel("View", ResourcePath(kTitleBitmap), 130);
    const QString link = ResourcePath(kLinkBitmap);
    view->AddLink("Daily", link, {});
    view->AddLink("Weekly", link, {});
    view->AddLink("Monthly", link, {});

    oSelex = new TSelex(view, 100, 10, 220, 45, {"5", "10", "15", "20", "30", "60"}, 5);
    oSelex->aGradient = {{0.5, RGB(219, 230, 244), RGB(157, 196, 255)},
                         {0.5, RGB(151, 192, 255), RGB(231, 242, 255)}};
    oSelex->nClrBoxIn = RGB(237, 242, 248);
    oSelex->nClrBoxOut = RGB(141, 178, 227);
    oSelex->nClrText = 0;
    oSelex->nClrTextSelected = 32768;

    oPanelExplorer->SetClient(oExBar);
    oExBar->bMouseWheel = [](int, int, int, int) { MsgInfo("ok"); };
}
