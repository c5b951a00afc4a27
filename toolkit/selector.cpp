/*
 * Draws a horizontal slider of text options on a shaded rounded box and keeps the selected option,
 * counted from 1, in nOption_. OptionX spaces the option ticks evenly across the width, and
 * optionAt maps a click back to the nearest tick. Every change, whether by click, arrow key or
 * code, goes through SetOption, which repaints and reports to bChange.
 */
#include "toolkit/selector.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>

namespace {
constexpr int kSideMargin = 16;
constexpr int kThumbWidth = 8;
constexpr int kThumbHeight = 14;
}  // namespace

TSelex::TSelex(QWidget* parent, int top, int left, int width, int height,
               std::vector<QString> aOptions, int nOption)
    : QWidget(parent), options_(std::move(aOptions)), nOption_(nOption) {
    // An empty list becomes one empty option, so the count is at least 1 and the clamps below
    // always have a valid range.
    if (options_.empty()) options_.push_back(QString());
    nOption_ = std::clamp(nOption_, 1, static_cast<int>(options_.size()));
    // The constructor receives top before left, the reverse of setGeometry's order.
    setGeometry(left, top, width, height);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

QString TSelex::OptionText(int n) const {
    if (n < 1 || n > static_cast<int>(options_.size())) return {};
    return options_[n - 1];
}

void TSelex::SetOption(int n) {
    n = std::clamp(n, 1, static_cast<int>(options_.size()));
    // Because n is clamped first, Left on option 1 or Right on the last option changes nothing and
    // runs no bChange.
    if (n == nOption_) return;
    const int old = nOption_;
    nOption_ = n;
    update();
    if (bChange) bChange(n, old);
}

int TSelex::OptionX(int n) const {
    const int count = static_cast<int>(options_.size());
    if (count == 1) return width() / 2;
    const int span = width() - 2 * kSideMargin;
    // For example, width 200 with 4 options gives a span of 168 and ticks at 16, 72, 128 and 184.
    return kSideMargin + span * (n - 1) / (count - 1);
}

int TSelex::optionAt(int x) const {
    int best = 1;
    for (int n = 2; n <= static_cast<int>(options_.size()); ++n) {
        // Strict less-than keeps the lower option on a tie: with those ticks, x 100 lies 28 from
        // both 72 and 128, so option 2 is chosen.
        if (std::abs(OptionX(n) - x) < std::abs(OptionX(best) - x)) best = n;
    }
    return best;
}

void TSelex::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF box(0.5, 0.5, width() - 1.0, height() - 1.0);

    // Background bands, clipped to the rounded box.
    QPainterPath outline;
    outline.addRoundedRect(box, nRound, nRound);
    p.save();
    p.setClipPath(outline);
    double y = 0;
    for (const Band& band : aGradient) {
        const double h = band.nFraction * height();
        QLinearGradient g(0, y, 0, y + h);
        g.setColorAt(0, toQColor(band.nColorTop));
        g.setColorAt(1, toQColor(band.nColorBottom));
        // Each band is filled one pixel taller than its share so that rounding leaves no gap
        // between bands. Shares summing to less than 1 leave the bottom unfilled.
        p.fillRect(QRectF(0, y, width(), h + 1), g);
        y += h;
    }
    p.restore();

    p.setBrush(Qt::NoBrush);
    p.setPen(toQColor(nClrBoxOut));
    p.drawRoundedRect(box, nRound, nRound);
    p.setPen(toQColor(nClrBoxIn));
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), nRound - 1, nRound - 1);

    // Track, ticks, thumb.
    const int ty = TrackY();
    const int count = static_cast<int>(options_.size());
    p.setPen(QColor(90, 110, 140));
    p.drawLine(OptionX(1), ty, OptionX(count), ty);
    for (int n = 1; n <= count; ++n) p.drawLine(OptionX(n), ty + 3, OptionX(n), ty + 5);
    const QRect thumb(OptionX(nOption_) - kThumbWidth / 2, ty - kThumbHeight / 2, kThumbWidth,
                      kThumbHeight);
    p.setBrush(QColor(250, 250, 252));
    p.drawRect(thumb);

    // Option texts under the track.
    const int textTop = ty + 7;
    for (int n = 1; n <= count; ++n) {
        QFont f = font();
        f.setBold(n == nOption_);
        p.setFont(f);
        p.setPen(toQColor(n == nOption_ ? nClrTextSelected : nClrText));
        // Each label gets a 40-pixel cell centred on its tick, running from 7 pixels below the
        // track to 2 pixels above the bottom.
        const QRect cell(OptionX(n) - 20, textTop, 40, height() - textTop - 2);
        p.drawText(cell, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, options_[n - 1]);
    }
}

void TSelex::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Taking focus on a click lets the arrow keys step on from the clicked option.
    setFocus(Qt::MouseFocusReason);
    SetOption(optionAt(static_cast<int>(event->position().x())));
}

void TSelex::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Left) {
        SetOption(nOption_ - 1);
    } else if (event->key() == Qt::Key_Right) {
        SetOption(nOption_ + 1);
    } else {
        QWidget::keyPressEvent(event);
    }
}
