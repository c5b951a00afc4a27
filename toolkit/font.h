#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPointF>
#include <QString>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// One line of text shaped once in a font: its glyph runs (one per font the
// text needed) with positions from the line's top-left corner, and its width.
struct TTextLine {
    struct Run {
        mutable QGlyphRun run;  // draws from the two arrays below, as many glyphs as told
        std::vector<quint32> indexes;
        std::vector<QPointF> positions;
    };
    std::vector<Run> runs;
    int width = 0;
    bool leftToRight = true;  // glyph positions grow from left to right
};

// What the program reads of the default GUI font.
struct TFontInfo {
    QString cFace;
    int nWidth = 0;   // average character width
    int nHeight = 0;  // line height (ascent + descent)
};

// The default GUI font: Qt's general font. Read once and cached.
const TFontInfo& DefaultGuiFontInfo();

// A font as the drawing calls take it. nHeight > 0 asks for that line height,
// nHeight < 0 for that character (em) height, 0 for the default; nWidth > 0
// asks for that average character width (the font is stretched when it differs
// much from the face's own), 0 keeps the face's own. nEscapement turns the
// text counter-clockwise in tenths of a degree: 900 runs it upwards.
class TFont {
public:
    TFont(const QString& cFace, int nWidth, int nHeight, bool lBold = false, int nEscapement = 0,
          int nOrientation = 0);

    static std::shared_ptr<TFont> New(const QString& cFace, int nWidth, int nHeight,
                                      bool lBold = false, int nEscapement = 0,
                                      int nOrientation = 0) {
        return std::make_shared<TFont>(cFace, nWidth, nHeight, lBold, nEscapement, nOrientation);
    }
    // The default GUI font itself.
    static std::shared_ptr<TFont> Default();

    const QString& cFace() const { return cFace_; }
    int nWidth() const { return nWidth_; }
    int nHeight() const { return nHeight_; }
    bool lBold() const { return lBold_; }
    int nEscapement() const { return nEscapement_; }
    int nOrientation() const { return nOrientation_; }

    const QFont& qfont() const { return font_; }
    const QFontMetrics& metrics() const { return metrics_; }

    // Measures of the unturned text, as text drawing lays it out.
    int TextWidth(const QString& text) const { return metrics_.horizontalAdvance(text); }
    int TextWidth(const std::string& text) const { return Line(text).width; }
    // The text as one line, shaped on first use and kept: the calendar draws
    // the same texts on every paint. Line breaks count as blanks.
    const TTextLine& Line(const std::string& text) const;
    int LineHeight() const { return lineHeight_; }
    int Ascent() const { return ascent_; }
    int AverageCharWidth() const { return avgWidth_; }

private:
    QString cFace_;
    int nWidth_;
    int nHeight_;
    bool lBold_;
    int nEscapement_;
    int nOrientation_;
    QFont font_;
    QFontMetrics metrics_;
    int lineHeight_ = 0;
    int ascent_ = 0;
    int avgWidth_ = 0;
    mutable std::unordered_map<std::string, TTextLine> lines_;
};

using TFontRef = std::shared_ptr<TFont>;
