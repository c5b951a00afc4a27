#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class TTaskLink;

// A collapsible panel of the explorer bar: a title bar of 25 pixels above a
// body. Children are placed in the panel's pixels, title bar included.
class TTaskPanel : public QWidget {
public:
    static constexpr int kTitleHeight = 25;
    static constexpr int kLinkTop = 10;  // below the title bar
    static constexpr int kLinkGap = 7;
    static constexpr int kLinkLeft = 33;

    TTaskPanel(QWidget* parent, const QString& cTitle, const QString& cBitmap, int nBodyHeight);

    const QString& cTitle() const { return title_; }
    int nBodyHeight() const { return bodyHeight_; }
    bool lCollapsed() const { return collapsed_; }
    bool HasBitmap() const { return !bitmap_.isNull(); }
    // Height the panel takes in the bar: the title bar alone when collapsed.
    int nPanelHeight() const { return kTitleHeight + (collapsed_ ? 0 : bodyHeight_); }

    void SetCollapsed(bool collapsed);
    void Toggle() { SetCollapsed(!collapsed_); }

    // Stacks a link under the previous one; bAction runs on a click.
    TTaskLink* AddLink(const QString& cText, const QString& cBitmap, std::function<void()> bAction);
    const std::vector<TTaskLink*>& aLinks() const { return links_; }

    // Runs after the panel collapsed or opened, so the bar can move the panels below.
    std::function<void(TTaskPanel*)> bToggled;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString title_;
    QPixmap bitmap_;
    int bodyHeight_;
    bool collapsed_ = false;
    std::vector<TTaskLink*> links_;  // children of this panel, owned by it
};

// A clickable text with a small picture at its left.
class TTaskLink : public QWidget {
public:
    TTaskLink(QWidget* parent, const QString& cText, const QString& cBitmap,
              std::function<void()> bAction);

    const QString& cText() const { return text_; }
    bool HasBitmap() const { return !bitmap_.isNull(); }
    void Click() {
        if (bAction_) bAction_();
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString text_;
    QPixmap bitmap_;
    std::function<void()> bAction_;
    bool hover_ = false;
};

// Loads a picture; pixels of the top-left pixel's colour become transparent.
// A missing or unreadable file gives a null pixmap.
QPixmap LoadKeyedBitmap(const QString& cFile);
