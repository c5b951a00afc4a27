#include "toolkit/font.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <cstdlib>

const TFontInfo& DefaultGuiFontInfo() {
    // The desktop's dialog font of old: a narrow sans face with 13-pixel lines. The
    // calendar's sizes (a 50-pixel hour label column, 20-pixel strips) are made for it;
    // the general font of a modern desktop is too wide for "12:00 pm" there.
    static const TFontInfo info = [] {
        constexpr int kLineHeight = 13;
        QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        const QStringList installed = QFontDatabase::families();
        for (const char* want : {"Liberation Sans", "Arimo", "DejaVu Sans Condensed"}) {
            if (installed.contains(QString::fromLatin1(want))) {
                family = QString::fromLatin1(want);
                break;
            }
        }
        QFont f(family);
        int px = 11;
        for (int i = 0; i < 4; ++i) {
            f.setPixelSize(px);
            const int got = QFontMetrics(f).height();
            if (got == kLineHeight) break;
            px += got > kLineHeight ? -1 : 1;
        }
        const QFontMetrics m(f);
        return TFontInfo{QFontInfo(f).family(), m.averageCharWidth(), m.height()};
    }();
    return info;
}

namespace {
TFontRef& defaultFontSlot() {
    static TFontRef font;
    return font;
}
void dropDefaultFont() {
    defaultFontSlot().reset();
}
}  // namespace

TFontRef TFont::Default() {
    TFontRef& slot = defaultFontSlot();
    if (!slot) {
        const TFontInfo& info = DefaultGuiFontInfo();
        slot = New(info.cFace, info.nWidth, info.nHeight);
        // Fonts must go before the application does.
        qAddPostRoutine(dropDefaultFont);
    }
    return slot;
}

TFont::TFont(const QString& cFace, int nWidth, int nHeight, bool lBold, int nEscapement,
             int nOrientation)
    : cFace_(cFace),
      nWidth_(nWidth),
      nHeight_(nHeight),
      lBold_(lBold),
      nEscapement_(nEscapement),
      nOrientation_(nOrientation),
      font_(cFace.isEmpty() ? DefaultGuiFontInfo().cFace : cFace),
      metrics_(font_) {
    font_.setBold(lBold);
    font_.setStyleStrategy(QFont::PreferDefault);
    if (nHeight < 0) {
        font_.setPixelSize(-nHeight);
    } else {
        const int want = nHeight > 0 ? nHeight : DefaultGuiFontInfo().nHeight;
        // The size asked for is the line height; find the em size that gives it.
        int px = std::max(1, want);
        font_.setPixelSize(px);
        for (int i = 0; i < 3; ++i) {
            const int got = QFontMetrics(font_).height();
            if (got == want || got <= 0) break;
            const int next = std::max(1, int(std::lround(double(px) * want / got)));
            if (next == px) {
                px = std::max(1, got > want ? px - 1 : px + 1);
            } else {
                px = next;
            }
            font_.setPixelSize(px);
        }
        if (QFontMetrics(font_).height() > want && px > 1) font_.setPixelSize(px - 1);
    }
    if (nWidth > 0) {
        // Measured upright and regular, so a bold face keeps its own breadth.
        QFont plain = font_;
        plain.setBold(false);
        const int natural = QFontMetrics(plain).averageCharWidth();
        // Only a clear difference is worth stretching the face for.
        if (natural > 0 && std::abs(natural - nWidth) * 100 > 15 * nWidth)
            font_.setStretch(std::clamp(100 * nWidth / natural, 1, 4000));
    }
    metrics_ = QFontMetrics(font_);
    lineHeight_ = metrics_.height();
    ascent_ = metrics_.ascent();
    avgWidth_ = metrics_.averageCharWidth();
}

const TTextLine& TFont::Line(const std::string& text) const {
    if (auto it = lines_.find(text); it != lines_.end()) return it->second;
    // A bound on what a long session keeps; the next paint refills what it needs.
    if (lines_.size() >= 4096) lines_.clear();

    QString q = QString::fromUtf8(text.data(), qsizetype(text.size()));
    for (QChar& c : q)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    QTextLayout layout(q, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    layout.endLayout();

    TTextLine out;
    out.width = line.isValid() ? int(std::ceil(line.horizontalAdvance() - 1e-6)) : 0;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> idx = run.glyphIndexes();
        const QList<QPointF> pos = run.positions();
        if (idx.isEmpty()) continue;
        TTextLine::Run r;
        r.run = run;
        r.indexes.assign(idx.begin(), idx.end());
        r.positions.assign(pos.begin(), pos.end());
        for (size_t i = 1; i < r.positions.size(); ++i)
            if (r.positions[i].x() < r.positions[i - 1].x()) out.leftToRight = false;
        out.runs.push_back(std::move(r));
    }
    auto [it, _] = lines_.emplace(text, std::move(out));
    // The runs point into their own arrays, which stay put inside the map's node.
    for (TTextLine::Run& r : it->second.runs)
        r.run.setRawData(r.indexes.data(), r.positions.data(), int(r.indexes.size()));
    return it->second;
}
