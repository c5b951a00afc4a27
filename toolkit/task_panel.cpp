/*
 * Draws the panels of an explorer bar and the links inside them. A panel paints its gradient title
 * bar and, when open, its body. A click on the title bar toggles the panel, which resizes it to
 * nPanelHeight and then informs bToggled. AddLink stacks link widgets as children below the title
 * bar; each link sizes itself to its picture and text, is underlined on hover and runs its action
 * on a left click released inside it.
 */
#include "toolkit/task_panel.h"

#include <QBitmap>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kTitleText(33, 93, 198);
const QColor kBodyBack(214, 223, 247);
const QColor kBodyLine(255, 255, 255);
const QColor kLinkText(33, 93, 198);
const QColor kLinkHover(66, 142, 255);
constexpr int kBitmapGap = 4;
}  // namespace

QPixmap LoadKeyedBitmap(const QString& file) {
    if (file.isEmpty() || !QFileInfo::exists(file)) return {};
    QImage image(file);
    if (image.isNull()) return {};
    QPixmap pixmap = QPixmap::fromImage(image);
    // The colour of pixel (0,0) sets the transparency, so any pixel elsewhere in the picture with
    // that same colour becomes transparent as well.
    pixmap.setMask(pixmap.createMaskFromColor(image.pixelColor(0, 0), Qt::MaskInColor));
    return pixmap;
}

TTaskPanel::TTaskPanel(QWidget* parent, const QString& cTitle, const QString& cBitmap,
                       int nBodyHeight)
    : QWidget(parent), title_(cTitle), bitmap_(LoadKeyedBitmap(cBitmap)), bodyHeight_(nBodyHeight) {
    // The panel starts at its parent's width, or 200 without a parent, and at its full open
    // height.
    resize(parent ? parent->width() : 200, nPanelHeight());
}

void TTaskPanel::SetCollapsed(bool collapsed) {
    if (collapsed == collapsed_) return;
    collapsed_ = collapsed;
    // Links that lie below the title bar remain children and are clipped away while the panel is
    // collapsed.
    resize(width(), nPanelHeight());
    update();
    // Runs after the resize, so the receiver already sees the new height.
    if (bToggled) bToggled(this);
}

TTaskLink* TTaskPanel::AddLink(const QString& cText, const QString& cBitmap,
                               std::function<void()> bAction) {
    auto* link = new TTaskLink(this, cText, cBitmap, std::move(bAction));
    const int top = links_.empty() ? kTitleHeight + kLinkTop
                                   : links_.back()->geometry().bottom() + 1 + kLinkGap;
    link->move(kLinkLeft, top);
    link->show();
    links_.push_back(link);
    return link;
}

void TTaskPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    // Title bar: white fading to light blue, bold title, open/closed mark at the right.
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, QColor(198, 211, 247));
    p.fillRect(0, 0, w, kTitleHeight, g);
    int textLeft = 8;
    if (!bitmap_.isNull()) {
        const int side = kTitleHeight - 3;
        p.drawPixmap(QRect(3, 1, side, side), bitmap_);
        // For example, the picture is squeezed into 22 by 22 at x 3, so the title starts at 29
        // instead of 8.
        textLeft = 3 + side + kBitmapGap;
    }
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(kTitleText);
    // The last 24 pixels are kept free for the chevron.
    p.drawText(QRect(textLeft, 0, w - textLeft - 24, kTitleHeight),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, title_);
    const int cx = w - 13;
    const int cy = kTitleHeight / 2;
    const int d = collapsed_ ? 2 : -2;  // chevron down when closed, up when open
    p.drawLine(cx - 4, cy - d, cx, cy + d);
    p.drawLine(cx, cy + d, cx + 4, cy - d);
    if (collapsed_) return;
    p.fillRect(0, kTitleHeight, w, bodyHeight_, kBodyBack);
    p.setPen(kBodyLine);
    p.drawRect(0, kTitleHeight, w - 1, bodyHeight_ - 1);
}

void TTaskPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && event->position().y() < kTitleHeight) {
        Toggle();
        return;
    }
    QWidget::mousePressEvent(event);
}

TTaskLink::TTaskLink(QWidget* parent, const QString& cText, const QString& cBitmap,
                     std::function<void()> bAction)
    : QWidget(parent),
      text_(cText),
      bitmap_(LoadKeyedBitmap(cBitmap)),
      bAction_(std::move(bAction)) {
    const int textWidth = fontMetrics().horizontalAdvance(text_) + 2;
    const int pictureWidth = bitmap_.isNull() ? 0 : bitmap_.width() + kBitmapGap;
    // The link is as tall as the taller of a text line and its picture, and as wide as both side
    // by side with the gap between them.
    const int h = std::max(fontMetrics().height(), bitmap_.isNull() ? 0 : bitmap_.height());
    resize(pictureWidth + textWidth, h);
    setCursor(Qt::PointingHandCursor);
}

void TTaskLink::paintEvent(QPaintEvent*) {
    QPainter p(this);
    int x = 0;
    if (!bitmap_.isNull()) {
        p.drawPixmap(0, (height() - bitmap_.height()) / 2, bitmap_);
        x = bitmap_.width() + kBitmapGap;
    }
    QFont f = font();
    f.setUnderline(hover_);
    p.setFont(f);
    p.setPen(hover_ ? kLinkHover : kLinkText);
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

void TTaskLink::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the link, after pressing on it, runs nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
}

void TTaskLink::enterEvent(QEnterEvent*) {
    hover_ = true;
    update();
}

void TTaskLink::leaveEvent(QEvent*) {
    hover_ = false;
    update();
}
