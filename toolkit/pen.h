#pragma once

#include <QPen>
#include <memory>

// Pen styles as the drawing calls number them.
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;

// A pen for lines and outlines. Width 0 means one pixel. A null pen draws nothing.
class TPen {
public:
    TPen(int nStyle, int nWidth, int nColor);

    int nStyle() const { return nStyle_; }
    int nWidth() const { return nWidth_; }
    int nColor() const { return nColor_; }
    bool isNull() const { return nStyle_ == PS_NULL; }
    const QPen& qpen() const { return pen_; }

private:
    int nStyle_;
    int nWidth_;
    int nColor_;
    QPen pen_;
};

using TPenRef = std::shared_ptr<TPen>;

// Pens are released when the last reference goes; there is no DeleteObject.
inline TPenRef CreatePen(int nStyle, int nWidth, int nColor) {
    return std::make_shared<TPen>(nStyle, nWidth, nColor);
}
