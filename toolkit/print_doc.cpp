/*
 * Draws pages through a QPainter on a QPrinter that is either a PDF file or the printer picked in
 * the print dialog. Each factory sets up the page through apply and then calls begin, which fixes
 * 72 dots per inch so that every position and size is in points from the top left of the printable
 * area. Callers call NewPage before each page after the first and finish with End; the destructor
 * ends a painter that is still open.
 */
#include "toolkit/print_doc.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace {
void apply(QPrinter& printer, TPrintDoc::Setup setup) {
    printer.setPageSize(QPageSize(setup.lLetter ? QPageSize::Letter : QPageSize::A4));
    printer.setPageOrientation(setup.lLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(36, 36, 36, 36), QPageLayout::Point);
}
}  // namespace

TPrintDoc::TPrintDoc() : printer_(std::make_unique<QPrinter>()) {}

TPrintDoc::~TPrintDoc() {
    if (painter_ && painter_->isActive()) painter_->end();
}

// Only the United States, Canada and Mexico give Letter; every other territory gives A4.
bool TPrintDoc::LetterByDefault() {
    const QLocale::Territory t = QLocale::system().territory();
    return t == QLocale::UnitedStates || t == QLocale::Canada || t == QLocale::Mexico;
}

std::unique_ptr<TPrintDoc> TPrintDoc::Pdf(const QString& cFile, Setup setup, QString& cError) {
    std::unique_ptr<TPrintDoc> doc(new TPrintDoc());
    doc->printer_->setOutputFormat(QPrinter::PdfFormat);
    doc->printer_->setOutputFileName(cFile);
    apply(*doc->printer_, setup);
    if (!doc->begin(cError)) return nullptr;
    return doc;
}

std::unique_ptr<TPrintDoc> TPrintDoc::AskPrinter(QWidget* parent, Setup setup, QString& cError) {
    std::unique_ptr<TPrintDoc> doc(new TPrintDoc());
    apply(*doc->printer_, setup);
    // The dialog opens on the size and orientation that apply just set, and the user's choices are
    // written back into the same printer.
    QPrintDialog dialog(doc->printer_.get(), parent);
    dialog.setWindowTitle("Print");
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    if (!doc->begin(cError)) return nullptr;
    return doc;
}

// Runs on a temporary PDF printer that is never painted on. Any size the user picks other than
// Letter comes back as A4, with lLetter false.
std::optional<TPrintDoc::Setup> TPrintDoc::AskPageSetup(QWidget* parent, Setup setup) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    apply(printer, setup);
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QPageLayout layout = printer.pageLayout();
    Setup chosen;
    chosen.lLetter = layout.pageSize().id() == QPageSize::Letter;
    chosen.lLandscape = layout.orientation() == QPageLayout::Landscape;
    return chosen;
}

bool TPrintDoc::begin(QString& cError) {
    // One device unit per point: positions and font sizes alike are in points (the
    // output is vector, so the resolution costs nothing on paper).
    printer_->setResolution(72);
    // The resolution is set before the painter begins, because a printer's resolution cannot
    // change while a painter is active on it.
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
        // An empty output file name means a printer from the dialog rather than a PDF, and that
        // decides which message is given.
        cError = printer_->outputFileName().isEmpty()
                     ? QStringLiteral("the printer could not be opened")
                     : "the file " + printer_->outputFileName() + " could not be written";
        return false;
    }
    painter_->setRenderHint(QPainter::Antialiasing);
    painter_->setRenderHint(QPainter::TextAntialiasing);
    // For example, A4 portrait is 595 by 842 points, so the drawable area is 523 by 770; Letter
    // portrait gives 540 by 720.
    const QRectF area = printer_->pageLayout().paintRect(QPageLayout::Point);
    width_ = area.width();
    height_ = area.height();
    return true;
}

bool TPrintDoc::NewPage() {
    return printer_->newPage();
}

void TPrintDoc::Text(double nTop, double nLeft, double nWidth, double nHeight, const QString& cText,
                     double nPoints, bool lBold) {
    QFont font("DejaVu Sans");
    font.setPointSizeF(nPoints);
    font.setBold(lBold);
    painter_->setFont(font);
    painter_->setPen(Qt::black);
    // The painter is in points, so a font of n points is n units high here.
    const QFontMetricsF metrics(font, printer_.get());
    // With the resolution fixed at 72 this scale is 1, so nWidth in points is also the elide width
    // in device units. A negative width counts as zero.
    const double scale = printer_->resolution() / 72.0;
    const QString shown = metrics.elidedText(cText, Qt::ElideRight, std::max(nWidth, 0.0) * scale);
    painter_->drawText(QRectF(nLeft, nTop, nWidth, nHeight), Qt::AlignLeft | Qt::AlignVCenter,
                       shown);
}

void TPrintDoc::Box(double nTop, double nLeft, double nWidth, double nHeight, double nBand) {
    // The band is filled first so that the frame drawn afterwards lies on top of it, and the empty
    // brush keeps drawRect from painting over the band.
    if (nBand > 0) painter_->fillRect(QRectF(nLeft, nTop, nWidth, nBand), QColor(220, 230, 245));
    painter_->setPen(QPen(QColor(90, 90, 90), 0.75));
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(QRectF(nLeft, nTop, nWidth, nHeight));
}

bool TPrintDoc::End() {
    // Also false when no painter was ever begun.
    return painter_ && painter_->end();
}
