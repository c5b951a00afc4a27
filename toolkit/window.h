#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "toolkit/brush.h"

// Base of every window of the layer: geometry in client pixels of the parent,
// a shared background brush, and an optional client that fills the window and
// follows its size.
class TWindow : public QWidget {
public:
    explicit TWindow(QWidget* parent = nullptr);

    int nTop() const { return y(); }
    int nLeft() const { return x(); }
    int nBottom() const { return y() + height(); }
    int nRight() const { return x() + width(); }
    int nWidth() const { return width(); }
    int nHeight() const { return height(); }

    // A missing value keeps the current one.
    void Move(std::optional<int> nTop, std::optional<int> nLeft, std::optional<int> nWidth = {},
              std::optional<int> nHeight = {});

    void SetBrush(TBrushRef brush);
    const TBrushRef& oBrush() const { return brush_; }

    // The child fills the client area from now on and follows its size.
    void SetClient(QWidget* client);
    QWidget* oClient() const { return client_; }

    void Refresh() { update(); }
    void SetFocus() { setFocus(Qt::OtherFocusReason); }

    // Called after every size change with (size type, width, height).
    std::function<void(int nSizeType, std::optional<int> nWidth, std::optional<int> nHeight)>
        bResized;

protected:
    // Size change hook; the default calls bResized.
    virtual void Resize(int nSizeType, int nWidth, int nHeight);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    TBrushRef brush_;
    QPointer<QWidget> client_;  // cleared by Qt when the client goes
};
