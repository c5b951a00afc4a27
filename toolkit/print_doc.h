#pragma once

#include <QRectF>
#include <QString>
#include <memory>
#include <optional>

class QPainter;
class QPrinter;
class QWidget;

// Pages drawn to a printer or a PDF file, in points (1/72 inch) from the top
// left of the printable area (margins of half an inch). Antialiased, unlike
// the screen: paper is no pixel grid.
class TPrintDoc {
public:
    struct Setup {
        bool lLetter = false;  // else A4
        bool lLandscape = false;
    };

    ~TPrintDoc();
    TPrintDoc(const TPrintDoc&) = delete;
    TPrintDoc& operator=(const TPrintDoc&) = delete;

    // A PDF file written to cFile; nothing, with why in cError, when it cannot be opened.
    static std::unique_ptr<TPrintDoc> Pdf(const QString& cFile, Setup setup, QString& cError);
    // The printer the user picks in the print dialog (with its page size and
    // orientation, starting from setup); nothing when the user cancels or the
    // printer cannot be opened (then cError says why).
    static std::unique_ptr<TPrintDoc> AskPrinter(QWidget* parent, Setup setup, QString& cError);
    // The page size and orientation dialog for a PDF file; nothing on cancel.
    static std::optional<Setup> AskPageSetup(QWidget* parent, Setup setup);
    // A4 or Letter as the system's locale prefers.
    static bool LetterByDefault();

    double nWidth() const { return width_; }
    double nHeight() const { return height_; }
    // Every page but the first begins with this; false when the device failed.
    bool NewPage();
    // Text in one line, cut with "..." when it is wider than nWidth.
    void Text(double nTop, double nLeft, double nWidth, double nHeight, const QString& cText,
              double nPoints, bool lBold);
    // A cell's frame, its top band of nBand points shaded.
    void Box(double nTop, double nLeft, double nWidth, double nHeight, double nBand);
    // Ends the document; false when the device failed.
    bool End();

private:
    TPrintDoc();
    bool begin(QString& cError);
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<QPainter> painter_;
    double width_ = 0;
    double height_ = 0;
};
