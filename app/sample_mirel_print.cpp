// Printing and PDF export of the shown day, week or month.
#include "app/print_layout.h"
#include "app/print_sheet.h"
#include "app/sample_mirel.h"
#include "calendar/cal_info.h"
#include "calendar/mirel.h"
#include "toolkit/file_dialog.h"
#include "toolkit/print_doc.h"

namespace {
// Point sizes for the three text kinds, picked per text in draw: Title and Heading by their kind,
// anything else at the line size.
constexpr double kTitlePoints = 14;
constexpr double kHeadingPoints = 8.5;
constexpr double kLinePoints = 7.5;

// The shown range as pages of the document's size.
std::vector<PrintPage> pagesOf(TMirel& mirel, const TPrintDoc& doc, bool lLandscape) {
    // The range follows the kind of the active view: a month view prints a month, a week view a
    // week, any other view a single day.
    TMirel* v = mirel.oView;
    const PrintRange range = v->IsKindOf("TMONTHVIEW")  ? PrintRange::Month
                             : v->IsKindOf("TWEEKVIEW") ? PrintRange::Week
                                                        : PrintRange::Day;
    std::vector<PrintItem> items;
    for (const auto& [id, item] : mirel.hCalInfo) {
        // An item is kept only when its start day lies in the view's range, both ends included;
        // its end is never compared.
        if (item->dStart < v->dStart || v->dEnd < item->dStart) continue;
        items.push_back({item->dStart, item->nStart, item->nEnd, item->cSubject, item->cText});
    }
    // Default metrics with only the width and height taken from the document, so the layout fits
    // the chosen paper and orientation.
    PageMetrics m;
    m.nWidth = doc.nWidth();
    m.nHeight = doc.nHeight();
    return LayoutPages(SheetOf(range, v->dStart, v->dEnd, v->dDateSelected, std::move(items),
                               v->lAmPm, lLandscape),
                       m);
}

bool draw(TPrintDoc& doc, const std::vector<PrintPage>& pages) {
    // A default PageMetrics, used here only for the nHeading value that every box is drawn with.
    const PageMetrics m;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        // A new page is opened before each page but the first; a failed NewPage stops at once, and
        // End is not called.
        if (p > 0 && !doc.NewPage()) return false;
        for (const PlacedBox& b : pages[p].aCells)
            doc.Box(b.nTop, b.nLeft, b.nWidth, b.nHeight, m.nHeading);
        for (const PlacedText& t : pages[p].aTexts) {
            const double points = t.kind == PlacedText::Kind::Title     ? kTitlePoints
                                  : t.kind == PlacedText::Kind::Heading ? kHeadingPoints
                                                                        : kLinePoints;
            // The last argument is true for titles and headings and false for plain lines.
            doc.Text(t.nTop, t.nLeft, t.nWidth, t.nHeight, QString::fromStdString(t.cText), points,
                     t.kind != PlacedText::Kind::Line);
        }
    }
    return doc.End();
}

// Every view but the day view prints in landscape.
bool landscapeFor(const TMirel& v) {
    return !v.IsKindOf("TDAYVIEW");
}
}  // namespace

void SampleMirel::PrintShown() {
    // Only the orientation the dialog first offers; the chosen one is read back from the
    // document's size below.
    const bool landscape = landscapeFor(*oMirel->oView);
    QString error;
    auto doc = TPrintDoc::AskPrinter(oWnd.get(), {TPrintDoc::LetterByDefault(), landscape}, error);
    if (!doc) {
        // With no document and no error text nothing is shown; only a reported error reaches the
        // user.
        if (!error.isEmpty()) tellFailure("The calendar could not be printed", error.toStdString());
        return;
    }
    // The orientation the user chose in the dialog decides how a week is laid out.
    if (!draw(*doc, pagesOf(*oMirel, *doc, doc->nWidth() > doc->nHeight())))
        tellFailure("The calendar could not be printed", "the printer failed");
}

void SampleMirel::ExportPdf() {
    TMirel* v = oMirel->oView;
    // The suggested name joins the keys of the view's first and last day, as
    // calendar-<first>-<last>.pdf.
    const auto file = GetFileToSave(
        oWnd.get(), "Export as PDF", "PDF files (*.pdf);;All files (*)",
        QString::fromStdString("calendar-" + v->dStart.toKey() + "-" + v->dEnd.toKey() + ".pdf"),
        "pdf");
    if (!file) return;
    const auto setup =
        TPrintDoc::AskPageSetup(oWnd.get(), {TPrintDoc::LetterByDefault(), landscapeFor(*v)});
    if (!setup) return;
    // The result is not needed here, because WritePdf reports its own failures.
    WritePdf(*file, setup->lLetter, setup->lLandscape);
}

bool SampleMirel::WritePdf(const QString& cFile, bool lLetter, bool lLandscape) {
    QString error;
    auto doc = TPrintDoc::Pdf(cFile, {lLetter, lLandscape}, error);
    if (!doc) {
        tellFailure("The PDF file could not be written", error.toStdString());
        return false;
    }
    // The orientation from the page setup is passed on as it stands, not worked out from the
    // document's size as when printing.
    if (!draw(*doc, pagesOf(*oMirel, *doc, lLandscape))) {
        tellFailure("The PDF file could not be written",
                    "writing " + cFile.toStdString() + " failed");
        return false;
    }
    return true;
}
